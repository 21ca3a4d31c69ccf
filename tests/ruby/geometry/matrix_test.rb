# Vec2 .. Mat4 and MatrixFunctions in the real interpreter: constructors, the mul and add folds,
# the vector and matrix operations, and the single-precision arithmetic. Results are compared
# exactly, class by class, since 1.0 == 1 would hide an Integer where a Float belongs.
TestHooks.bind_matrix
extend MatrixFunctions

# Equal in value and in class all the way down (a Hash's class and each number's).
def same?(expected, actual)
  return false unless expected.class == actual.class
  if expected.is_a?(Hash)
    return false unless expected.keys == actual.keys
    return expected.keys.all? { |k| same?(expected[k], actual[k]) }
  end
  expected == actual
end

def assert_same_value(expected, actual, message = nil)
  return if same?(expected, actual)
  flunk("#{message ? message + ': ' : ''}expected #{expected.class} #{expected.inspect}, got #{actual.class} #{actual.inspect}")
end

def v2(x, y)
  Vec2.new.tap { |v| v[:x] = x; v[:y] = y }
end

def v3(x, y, z)
  Vec3.new.tap { |v| v[:x] = x; v[:y] = y; v[:z] = z }
end

def v4(x, y, z, w)
  Vec4.new.tap { |v| v[:x] = x; v[:y] = y; v[:z] = z; v[:w] = w }
end

def m2(*rows)
  Mat2.new.tap { |m| rows.each_with_index { |r, i| m[i] = v2(*r) } }
end

def m3(*rows)
  Mat3.new.tap { |m| rows.each_with_index { |r, i| m[i] = v3(*r) } }
end

def m4(*rows)
  Mat4.new.tap { |m| rows.each_with_index { |r, i| m[i] = v4(*r) } }
end

class MyVec2 < Vec2; end

assert 'constructors keep their arguments unchanged, matrices hold row vectors of their size' do
  assert_same_value v2(1, 2), vec2(1, 2)
  assert_same_value v3(1, 2.5, "z"), vec3(1, 2.5, "z")
  assert_same_value v4(nil, :a, 3, 4), vec4(nil, :a, 3, 4)
  assert_same_value m2([1, 2], [3, 4]), mat2(1, 2, 3, 4)
  assert_same_value m3([1, 2, 3], [4, 5, 6], [7, 8, 9]), mat3(1, 2, 3, 4, 5, 6, 7, 8, 9)
  assert_same_value m4([1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]), mat4(*(1..16).to_a)
  assert_equal [:x, :y], vec2(1, 2).keys
  assert_equal [0, 1, 2, 3], mat4(*(1..16).to_a).keys
  s = "kept"
  assert_true vec2(s, 1)[:x].equal?(s)
end

# Records every value the functions create, through the `new` they call, and how full the GC
# arena is at that moment.
$made = []
$arena_seen = []
module CountingNew
  def new(*args)
    $made << self
    $arena_seen << TestHooks.arena_index
    return $new_answer if $new_answer
    super
  end
end
[Vec2, Vec3, Vec4, Mat2, Mat3, Mat4].each { |c| c.singleton_class.prepend(CountingNew) }

assert 'constructors create the matrix first, then its rows in order' do
  $made = []
  mat3(*(1..9).to_a)
  assert_equal [Mat3, Vec3, Vec3, Vec3], $made
end

assert 'a class whose new answers no Hash is refused with a TypeError' do
  m = mat2(1, 2, 3, 4)
  $new_answer = 5
  e = assert_raise(TypeError) { vec2(1, 2) }
  assert_include e.message, 'Vec2.new must answer a Hash'
  e = assert_raise(TypeError) { Matrix.mul(m) }
  assert_include e.message, 'Mat2.new must answer a Hash'
ensure
  $new_answer = nil
end

assert 'a constructor given the wrong count raises its message and creates nothing' do
  cases = [[:vec2, 2], [:vec3, 3], [:vec4, 4], [:mat2, 4], [:mat3, 9], [:mat4, 16]]
  cases.each do |name, count|
    [0, count - 1, count + 1].each do |n|
      $made = []
      e = assert_raise(ArgumentError) { Matrix.send(name, *Array.new(n, 1)) }
      assert_equal "~#{name}~ must be given #{count} arguments.", e.message
      assert_equal [], $made, "#{name} with #{n} arguments"
    end
  end
end

assert 'Matrix and MatrixFunctions answer the same functions' do
  assert_same_value MatrixFunctions.vec3(1, 2, 3), Matrix.vec3(1, 2, 3)
  assert_same_value MatrixFunctions.mul(2, 3), Matrix.mul(2, 3)
  names = [:vec2, :mat2, :vec3, :mat3, :vec4, :mat4, :mul, :add, :normalize, :normalize!, :dot, :cross,
           :distance, :determinant, :inverse]
  names.each { |n| assert_true MatrixFunctions.respond_to?(n) && Matrix.respond_to?(n), n.to_s }
end

assert 'mul: products by the rule table, Mat2 and Mat3 left times right, Mat4 right times left' do
  cases = [
    [[vec2(1, 2), mat2(1, 0, 0, 1)], v2(1.0, 2.0)],
    [[vec2(1, 0), mat2(0, -1, 1, 0)], v2(0.0, 1.0)],
    [[vec3(1, 2, 3), mat3(0, 0, 1, 0, 1, 0, 1, 0, 0)], v3(3.0, 2.0, 1.0)],
    [[vec4(1, 2, 3, 4), mat4(1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1)], v4(10.0, 2.0, 6.0, -4.0)],
    [[mat2(1, 2, 3, 4), mat2(5, 6, 7, 8)], m2([19.0, 22.0], [43.0, 50.0])],
    [[mat3(1, 2, 3, 4, 5, 6, 7, 8, 10), mat3(0, 1, 0, 1, 0, 2, 3, 0, 1)],
     m3([11.0, 1.0, 7.0], [23.0, 4.0, 16.0], [38.0, 7.0, 26.0])],
    [[mat4(*(1..16).to_a), mat4(0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 1, 0, 0, 1)],
     m4([5.0, 6.0, 7.0, 8.0], [15.0, 18.0, 21.0, 24.0], [27.0, 30.0, 33.0, 36.0], [14.0, 16.0, 18.0, 20.0])],
    [[mat4(*(1..16).to_a), mat4(0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 1, 0, 0, 1), mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1)],
     m4([5.0, 6.0, 7.0, 8.0], [15.0, 18.0, 21.0, 24.0], [27.0, 30.0, 33.0, 36.0], [318.0, 364.0, 410.0, 456.0])],
    [[vec2(2, 3), vec2(4, 0.5)], v2(8.0, 1.5)],
    [[vec3(1, 2, 3), vec3(4, 5, 6)], v3(4.0, 10.0, 18.0)],
    [[vec4(1, 2, 3, 4), vec4(2, 2, 2, 2)], v4(2.0, 4.0, 6.0, 8.0)],
    [[2, 3], 6.0],
    [[2, 3.5, 2], 14.0],
    [[0.1, 3], 0.30000001192092896],
    [[5], 5],
    [["text"], "text"],
  ]
  cases.each do |operands, expected|
    assert_same_value expected, Matrix.mul(*operands), "mul#{operands.inspect}"
  end
  assert_same_value v2(0.0, 1.0), vec2(1, 0) * mat2(0, -1, 1, 0)
  assert_same_value m2([19.0, 22.0], [43.0, 50.0]), mat2(1, 2, 3, 4) * mat2(5, 6, 7, 8)
end

assert 'mul: no operand, a nil operand or a pair without a rule makes the whole call nil' do
  v = vec2(1, 2)
  cases = [[], [nil], [v, nil], [nil, v], [v, mat2(1, 0, 0, 1), nil], [mat2(1, 0, 0, 1), v], [v, 2], [2, v],
           [v, vec3(1, 2, 3)], [vec3(1, 2, 3), mat2(1, 0, 0, 1)], [mat2(1, 0, 0, 1), mat3(*Array.new(9, 1))],
           [v, v, mat3(*Array.new(9, 1))], ["a", 2], [2, true], [{ x: 1, y: 2 }, mat2(1, 0, 0, 1)]]
  cases.each { |operands| assert_nil Matrix.mul(*operands), "mul#{operands.inspect}" }
  assert_nil mat2(1, 0, 0, 1) * v
  assert_nil v * 2
end

assert 'mul copies its first operand with Float components and never changes the operands' do
  v = vec2(1, 2)
  copy = Matrix.mul(v)
  assert_same_value v2(1.0, 2.0), copy
  assert_false copy.equal?(v)
  m = mat2(1, 2, 3, 4)
  n = mat2(5, 6, 7, 8)
  product = Matrix.mul(m, n)
  assert_same_value m2([1, 2], [3, 4]), m
  assert_same_value m2([5, 6], [7, 8]), n
  assert_false product[0].equal?(m[0])
  Matrix.mul(v, mat2(0, -1, 1, 0))
  assert_same_value v2(1, 2), v
  sub = MyVec2.new.merge!(x: 1, y: 2)
  assert_equal MyVec2, Matrix.mul(sub).class
end

assert 'add: sums by the rule table, nils skipped, a lone operand answered itself' do
  v = vec2(1, 2)
  w = vec2(0.5, 4)
  cases = [
    [[v, w], v2(1.5, 6.0)],
    [[v, nil, w], v2(1.5, 6.0)],
    [[nil, v, w, nil, w], v2(2.0, 10.0)],
    [[vec3(1, 2, 3), vec3(1, 1, 1)], v3(2.0, 3.0, 4.0)],
    [[vec4(1, 2, 3, 4), vec4(1, 1, 1, -1)], v4(2.0, 3.0, 4.0, 3.0)],
    [[mat2(1, 2, 3, 4), mat2(1, 1, 1, 1)], m2([2.0, 3.0], [4.0, 5.0])],
    [[mat3(*(1..9).to_a), mat3(*Array.new(9, 1))], m3([2.0, 3.0, 4.0], [5.0, 6.0, 7.0], [8.0, 9.0, 10.0])],
    [[mat4(*(1..16).to_a), mat4(*Array.new(16, -1))],
     m4([0.0, 1.0, 2.0, 3.0], [4.0, 5.0, 6.0, 7.0], [8.0, 9.0, 10.0, 11.0], [12.0, 13.0, 14.0, 15.0])],
    [[vec2("a", 1), vec2(1, 1)], v2(1.0, 2.0)],
    [[vec2(nil, :s), vec2(true, [1])], v2(0.0, 0.0)],
    [[1, 2], 3.0],
    [[0.1, 0.2], 0.30000001192092896],
    [[1e40, 1], Float::INFINITY],
  ]
  cases.each do |operands, expected|
    assert_same_value expected, Matrix.add(*operands), "add#{operands.inspect}"
  end
  assert_true Matrix.add(v).equal?(v)
  assert_true Matrix.add(nil, v, nil).equal?(v)
  assert_same_value v2(1.5, 6.0), v + w
  assert_same_value v2(1, 2), v
end

assert 'add: nothing to add, or a pair without a rule, answers nil' do
  cases = [[], [nil], [nil, nil], [vec2(1, 2), vec3(1, 2, 3)], [mat2(1, 2, 3, 4), mat3(*Array.new(9, 1))],
           [vec2(1, 2), 1], [1, vec2(1, 2)], [vec2(1, 2), mat2(1, 2, 3, 4)], ["a", "b"], [{ x: 1, y: 2 }, vec2(1, 2)]]
  cases.each { |operands| assert_nil Matrix.add(*operands), "add#{operands.inspect}" }
end

assert 'add makes new values of the base classes with new rows' do
  a = mat3(*(1..9).to_a)
  sum = a + mat3(*Array.new(9, 0))
  assert_equal Mat3, sum.class
  assert_equal [Vec3, Vec3, Vec3], sum.values.map(&:class)
  assert_false sum[0].equal?(a[0])
  sub = MyVec2.new.merge!(x: 1, y: 2)
  assert_equal Vec2, Matrix.add(sub, sub).class
end

assert 'subclasses count as their base class; a Vec3 is not a Vec2' do
  sub = MyVec2.new.merge!(x: 3, y: 4)
  assert_same_value 25.0, dot(sub, sub)
  assert_same_value MyVec2.new.merge!(x: 0.6000000238418579, y: 0.800000011920929), normalize(sub)
  assert_same_value v2(4.0, 3.0), Matrix.mul(vec2(3, 4), mat2(0, 1, 1, 0))
  assert_nil dot(vec3(3, 4, 0), vec2(3, 4))
  assert_nil Matrix.mul(vec3(1, 2, 3), mat2(1, 0, 0, 1))
end

assert 'empty values, missing rows and rows that are not Hashes read as zeros' do
  assert_same_value v2(0.0, 0.0), normalize(Vec2.new)
  assert_same_value 0.0, dot(Vec3.new, vec3(1, 2, 3))
  assert_same_value 0.0, determinant(Mat2.new)
  odd = Mat2.new.merge!(0 => vec2(1, 2), 1 => "row")
  assert_same_value 0.0, determinant(odd)
  assert_same_value m2([1.0, 2.0], [0.0, 0.0]), Matrix.mul(odd)
  plain_rows = Mat2.new.merge!(0 => { x: 1, y: 2 }, 1 => { x: 3, y: 4 })
  assert_same_value(-2.0, determinant(plain_rows))
end

assert 'normalize and normalize!' do
  cases = [
    [vec2(3, 4), v2(0.6000000238418579, 0.800000011920929)],
    [vec2(0, 0), v2(0.0, 0.0)],
    [vec3(0, 0, 2), v3(0.0, 0.0, 1.0)],
    [vec4(1, 1, 1, 1), v4(0.5, 0.5, 0.5, 0.5)],
    [mat2(1, 2, 3, 4), nil],
    [5, nil],
    [{ x: 3, y: 4 }, nil],
  ]
  cases.each { |v, expected| assert_same_value expected, normalize(v), "normalize(#{v.inspect})" }
  v = vec2(3, 4)
  assert_false normalize(v).equal?(v)
  assert_same_value v2(3, 4), v
  assert_true normalize!(v).equal?(v)
  assert_same_value v2(0.6000000238418579, 0.800000011920929), v
  zero = vec3(0, 0, 0)
  normalize!(zero)
  assert_same_value v3(0.0, 0.0, 0.0), zero
  assert_nil normalize!(5)
  assert_raise(ArgumentError) { normalize(vec2(1, 2), vec2(1, 2)) }
  assert_raise(FrozenError) { normalize!(vec2(3, 4).freeze) }
end

assert 'dot sums the products in single precision without a fused multiply-add' do
  c = 1.000244140625
  cases = [
    [[vec2(c, -1), vec2(c, 1)], 0.00048828125],
    [[vec3(1, 2, 3), vec3(4, 5, 6)], 32.0],
    [[vec4(1, 2, 3, 4), vec4(1, 1, 1, 1)], 10.0],
    [[nil, vec2(1, 2), nil, vec2(3, 4)], 11.0],
    [[vec2(1, 2), vec2(3, 4), "ignored"], 11.0],
    [[vec2(1, 2), vec3(1, 2, 3)], nil],
    [[mat2(1, 2, 3, 4), mat2(1, 2, 3, 4)], nil],
    [[], nil],
    [[nil, nil], nil],
  ]
  cases.each { |args, expected| assert_same_value expected, dot(*args), "dot#{args.inspect}" }
  v = vec2(1, 2)
  assert_true dot(v).equal?(v)
  assert_true dot(nil, v).equal?(v)
  assert_same_value 5, dot(5)
end

assert 'cross folds new Vec3 values left to right' do
  cases = [
    [[vec3(1, 0, 0), vec3(0, 1, 0)], v3(0.0, 0.0, 1.0)],
    [[vec3(1, 2, 3), vec3(4, 5, 6)], v3(-3.0, 6.0, -3.0)],
    [[vec3(1, 0, 0), nil, vec3(0, 1, 0), vec3(1, 0, 0)], v3(0.0, 1.0, 0.0)],
    [[vec2(1, 2), vec3(1, 2, 3)], nil],
    [[vec3(1, 2, 3), vec4(1, 2, 3, 4)], nil],
    [[5], 5],
    [[], nil],
  ]
  cases.each { |args, expected| assert_same_value expected, cross(*args), "cross#{args.inspect}" }
  v = vec2(1, 2)
  assert_true cross(nil, v).equal?(v)
end

assert 'distance' do
  cases = [
    [vec2(0, 0), vec2(3, 4), 5.0],
    [vec3(1, 1, 1), vec3(1, 1, 1), 0.0],
    [vec4(0, 0, 0, 0), vec4(1, 1, 1, 1), 2.0],
    [vec2(0, 0), vec2(1, 1), 1.4142135381698608],
    [vec2(0, 0), vec2(3e38, 3e38), Float::INFINITY],
    [vec2(0, 0), vec3(0, 0, 0), nil],
    [vec2(0, 0), 5, nil],
  ]
  cases.each { |a, b, expected| assert_same_value expected, distance(a, b), "distance(#{a.inspect}, #{b.inspect})" }
  assert_raise(ArgumentError) { distance(vec2(0, 0)) }
end

assert 'determinant of each size, and 0.0 for anything else' do
  cases = [
    [mat2(1, 2, 3, 4), -2.0],
    [mat3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24.0],
    [mat3(1, 2, 3, 4, 5, 6, 7, 8, 10), -3.0],
    [mat4(2, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 2), 1.0],
    [mat4(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2), 72.0],
    [vec2(1, 2), 0.0],
    [5, 0.0],
    [nil, 0.0],
  ]
  cases.each { |m, expected| assert_same_value expected, determinant(m), "determinant(#{m.inspect})" }
end

assert 'inverse of a Mat2; nil when singular; ArgumentError for Mat3 and Mat4' do
  inv = inverse(mat2(1, 2, 3, 4))
  assert_same_value m2([-2.0, 1.0], [1.5, -0.5]), inv
  assert_nil inverse(mat2(1, 2, 2, 4))
  assert_nil inverse(vec2(1, 2))
  assert_nil inverse(5)
  e = assert_raise(ArgumentError) { inverse(mat3(*Array.new(9, 1))) }
  assert_equal "~inverse~ for ~mat3~ not implemented yet.", e.message
  e = assert_raise(ArgumentError) { inverse(mat4(*Array.new(16, 1))) }
  assert_equal "~inverse~ for ~mat4~ not implemented yet.", e.message
  nan = inverse(mat2(Float::NAN, 1, 1, 1))
  assert_true nan[0][:x].nan?
end

assert 'long folds keep only their newest value in the GC arena' do
  [[:add, vec2(1, 1)], [:cross, vec3(1, 2, 3)]].each do |name, operand|
    $arena_seen = []
    Matrix.send(name, *Array.new(200, operand))
    assert_equal 199, $arena_seen.size
    assert_true $arena_seen.max - $arena_seen.min <= 2, "#{name}: arena from #{$arena_seen.min} to #{$arena_seen.max}"
  end
end
