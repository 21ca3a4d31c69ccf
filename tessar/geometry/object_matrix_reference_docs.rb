# object_matrix_reference_docs.rb - the manual's reference for MatrixFunctions: how a game gets
# vec2 .. mat4 and the arithmetic, and one entry per function.
module MatrixFunctions
  extend Docs

  def self.docs_method_sort_order
    [:docs_class]
  end

  def self.docs_class
    "* DOCS: ~MatrixFunctions~ (vectors and matrices)\n" \
    "Small vectors (~Vec2~, ~Vec3~, ~Vec4~) and square matrices (~Mat2~, ~Mat3~, ~Mat4~), each a Hash:\n" \
    "a vector has ~x~, ~y~ (and ~z~, ~w~), a matrix its rows as vectors under 0, 1, ...\n" \
    "The functions are not global: a game gets them with ~include MatrixFunctions~ at the top of\n" \
    "~app/main.rb~, or calls them on the module, as ~MatrixFunctions.vec2(1, 2)~. ~+~ and ~*~ work\n" \
    "on the values themselves, so they print, compare and save like any Hash.\n" \
    "#+begin_src\n" \
    "  include MatrixFunctions\n" \
    "\n" \
    "  def tick args\n" \
    "    args.state.velocity ||= vec2(3, 4)\n" \
    "    speed = Math.sqrt(dot(args.state.velocity, args.state.velocity))\n" \
    "    direction = normalize(args.state.velocity)\n" \
    "    turned = mul(direction, mat2(0, -1, 1, 0))\n" \
    "    args.outputs.labels << { x: 40, y: 680, text: \"speed \#{speed} towards \#{direction} turned \#{turned}\" }\n" \
    "  end\n" \
    "#+end_src\n" \
    "A vector times a vector of its size multiplies component by component; a vector times a\n" \
    "matrix of its size is the vector transformed by the matrix; a matrix times a matrix is their\n" \
    "product. ~inverse~ handles ~Mat2~ only.\n"
  end
end

ReferenceDocs.add(MatrixFunctions, "MatrixFunctions", [
  ["vec2", "A new ~Vec2~ (a Hash with ~x~ and ~y~) holding the two numbers.",
   "v = vec2(3, 4)\nv.x # => 3"],
  ["vec3", "A new ~Vec3~ with ~x~, ~y~ and ~z~.", "up = vec3(0, 0, 1)"],
  ["vec4", "A new ~Vec4~ with ~x~, ~y~, ~z~ and ~w~.", "colour = vec4(1, 0.5, 0, 1)"],
  ["mat2", "A new ~Mat2~ from 4 numbers, row by row: the rows are ~Vec2~ values under 0 and 1.",
   "turn_left = mat2(0, -1,\n                 1,  0)"],
  ["mat3", "A new ~Mat3~ from 9 numbers, row by row.", "identity = mat3(1, 0, 0,  0, 1, 0,  0, 0, 1)"],
  ["mat4", "A new ~Mat4~ from 16 numbers, row by row.",
   "identity = mat4(1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1)"],
  ["mul", "Multiplies its arguments left to right (what ~*~ does): vector by vector component by component; a vector then a matrix transforms it, each part the matrix's row times the vector; matrix by matrix is the product; nil for pairs with no rule (a matrix then a vector, a number and a vector).",
   "turned = mul(vec2(1, 0), mat2(0, -1, 1, 0)) # => { x: 0.0, y: 1.0 }\nmul(mat2(0, -1, 1, 0), vec2(1, 0)) # => nil"],
  ["add", "Adds its arguments left to right, component by component (what ~+~ does); nil arguments are skipped.",
   "position = add(position, velocity)"],
  ["normalize", "A new vector of the same kind and direction with length 1 (a zero vector stays zero), or nil for anything but a vector. Its parts are single precision, as every vector's are: 0.6 comes out as 0.600000023841858.",
   "direction = normalize(vec2(3, 4))\ndirection.x.round(4) # => 0.6\ndirection.y.round(4) # => 0.8\nnormalize(vec2(0, 0)) # => { x: 0.0, y: 0.0 }"],
  ["normalize!", "Like ~normalize~, but changes the vector itself and answers it.",
   "normalize!(args.state.direction)"],
  ["dot", "The dot product of two vectors of one size, as a Float; nil otherwise.",
   "facing = dot(heading, to_enemy) > 0"],
  ["cross", "The cross product of ~Vec3~ values, as a new ~Vec3~.",
   "normal = cross(vec3(1, 0, 0), vec3(0, 1, 0)) # => { x: 0.0, y: 0.0, z: 1.0 }"],
  ["distance", "The distance between two vectors of one size, as a Float; nil otherwise.",
   "near = distance(vec2(0, 0), vec2(3, 4)) < 10 # 5.0 apart"],
  ["determinant", "The determinant of a ~Mat2~, ~Mat3~ or ~Mat4~ as a Float (0.0 for anything else).",
   "flips = determinant(mat2(1, 0, 0, -1)) < 0"],
  ["inverse", "The inverse of a ~Mat2~ as a new matrix, or nil when it has none; ~Mat3~ and ~Mat4~ raise.",
   "undo = inverse(mat2(2, 0, 0, 2))"]
])
