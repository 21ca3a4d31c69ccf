# fn_reference_docs.rb - the manual's reference for args.fn.
module Vyr
  class Fn
    extend ::Docs
  end
end

ReferenceDocs.add(Vyr::Fn, "args.fn", [
  ["add", "The sum of the numbers; nil and false are left out and Arrays flattened in, so a missing value adds nothing.", "total = args.fn.add(1, 2, 3)  # => 6\nargs.fn.add(1, nil, [2, 3])  # => 6"],
  ["sub", "The first number less the others.", "args.fn.sub(10, 3, 2)  # => 5"],
  ["mul", "The product of the numbers.", "args.fn.mul(2, 3, 4)  # => 24"],
  ["div", "The first number divided by the others (whole numbers divide to a whole number, rounded down); nil for a division by 0.", "args.fn.div(12, 4)  # => 3\nargs.fn.div(7, 2)  # => 3\nargs.fn.div(7, 0)  # => nil"],
  ["idiv", "The first number divided by the others, as a whole number.", "args.fn.idiv(7, 2)  # => 3"],
  ["+", "The same as ~add~.", "args.fn.+(1, 2)"],
  ["-", "The same as ~sub~.", "args.fn.-(5, 2)"],
  ["*", "The same as ~mul~.", "args.fn.*(2, 3)"],
  ["/", "The same as ~div~.", "args.fn./(6, 3)"],
  ["lt", "The last number when each is less than the one before it (the numbers fall), else nil.", "args.fn.lt(5, 3, 1)  # => 1\nargs.fn.lt(1, 2, 3)  # => nil"],
  ["lte", "The last number when none is greater than the one before it, else nil.", "args.fn.lte(2, 2, 1)  # => 1\nargs.fn.lte(1, 1, 2)  # => nil"],
  ["gt", "The last number when each is greater than the one before it (the numbers rise), else nil.", "args.fn.gt(1, 2, 3)  # => 3\nargs.fn.gt(3, 2, 1)  # => nil"],
  ["gte", "The last number when none is smaller than the one before it, else nil.", "args.fn.gte(1, 1, 2)  # => 2\nargs.fn.gte(2, 2, 1)  # => nil"],
  ["eq?", "Whether all the values are equal.", "args.fn.eq?(1, 1, 1)  # => true"],
  ["eq_any?", "Whether the value equals one of the others.", "args.fn.eq_any?(:b, :a, :b)  # => true"],
  ["acopy", "A copy of the Array.", "backup = args.fn.acopy(args.state.items)"],
  ["aget", "The Array's element at the index.", "args.fn.aget([1, 2, 3], 1)  # => 2"],
  ["alength", "The Array's length.", "args.fn.alength([1, 2, 3])  # => 3"],
  ["amap", "A new Array of the block's answer for each element.", "args.fn.amap([1, 2], ->(x) { x * 2 })  # => [2, 4]"],
  ["apply", "Calls the block with the Array's elements as arguments.", "args.fn.apply([1, 2], ->(a, b) { a + b })  # => 3"],
  ["areduce", "Folds the Array into one value with the block, from an initial value.",
   "args.fn.areduce([1, 2, 3], 0, ->(sum, x) { sum + x })  # => 6"],
  ["array_hash", "A Hash from pairs given one after another.", "args.fn.array_hash(:a, 1, :b, 2)  # => { a: 1, b: 2 }"],
  ["gsub", "The text with each pair's first text replaced by its second, pair after pair.",
   "args.fn.gsub(\"a-b_c\", \"-\", \" \", \"_\", \" \")  # => \"a b c\""],
  ["pretty_format_hash", "A Hash as indented text, one key a line.", "puts args.fn.pretty_format_hash(args.state.as_hash, [])"],
  ["pretty_format_array", "An Array as indented text.", "puts args.fn.pretty_format_array(args.state.items, [])"],
  ["pretty_format_verbose", "Any value as an outline of its parts, for the log.", "puts args.fn.pretty_format_verbose(args.state)"],
  ["pretty_print_verbose", "Prints ~pretty_format_verbose~ of the value.", "args.fn.pretty_print_verbose(args.state.player)"]
])
