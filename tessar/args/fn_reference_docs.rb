# fn_reference_docs.rb - the manual's reference for args.fn.
module Vyr
  class Fn
    extend ::Docs
  end
end

ReferenceDocs.add(Vyr::Fn, "args.fn", [
  ["add", "The sum of the numbers, with a clear error when one is nil.", "total = args.fn.add(1, 2, 3)  # => 6"],
  ["sub", "The first number less the others.", "args.fn.sub(10, 3, 2)  # => 5"],
  ["mul", "The product of the numbers.", "args.fn.mul(2, 3, 4)  # => 24"],
  ["div", "The first number divided by the others.", "args.fn.div(12, 4)  # => 3"],
  ["idiv", "The first number divided by the others, as a whole number.", "args.fn.idiv(7, 2)  # => 3"],
  ["+", "The same as ~add~.", "args.fn.+(1, 2)"],
  ["-", "The same as ~sub~.", "args.fn.-(5, 2)"],
  ["*", "The same as ~mul~.", "args.fn.*(2, 3)"],
  ["/", "The same as ~div~.", "args.fn./(6, 3)"],
  ["lt", "Whether each number is less than the next.", "args.fn.lt(1, 2, 3)  # => true"],
  ["lte", "Whether each number is at most the next.", "args.fn.lte(1, 1, 2)  # => true"],
  ["gt", "Whether each number is greater than the next.", "args.fn.gt(3, 2, 1)  # => true"],
  ["gte", "Whether each number is at least the next.", "args.fn.gte(2, 2, 1)  # => true"],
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
