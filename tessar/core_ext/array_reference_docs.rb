# array_reference_docs.rb - the manual's reference for the rest of what the runtime adds to
# Array (array_docs.rb has the longer topics).
ReferenceDocs.add(Array, "Array#", [
  ["map_with_index", "A new Array of the block's results, given each element and its index.",
   "[10, 20].map_with_index { |n, i| n + i } # => [10, 21]"],
  ["reject_falsey", "The elements that are neither nil nor false.", "[1, nil, false, 2].reject_falsey # => [1, 2]"],
  ["reject_false", "The same as ~reject_falsey~: the elements that are neither nil nor false.", "[1, nil, false].reject_false # => [1]"],
  ["sample", "One element chosen at random, or nil for an empty Array.", "args.state.tip = [\"Jump!\", \"Duck!\"].sample"],
  ["second", "The element at index 1.", "[:a, :b, :c].second # => :b"],
  ["third", "The element at index 2.", "[:a, :b, :c].third # => :c"],
  ["rest", "A new Array of every element but the first.", "[:a, :b, :c].rest # => [:b, :c]"],
  ["copy", "A new Array whose Array and Hash elements are copies too (one level deep).",
   "a = [{ x: 1 }]\nb = a.copy\nb[0][:x] = 2\na[0][:x] # => 1"],
  ["to_a_pairs", "The elements two by two.", "[1, 2, 3, 4].to_a_pairs # => [[1, 2], [3, 4]]"],
  ["pairs_to_hash", "A Hash from an Array of key-value pairs.", "[[:x, 1], [:y, 2]].pairs_to_hash # => { x: 1, y: 2 }"],
  ["sum", "The elements added up, or the block's results for each; 0 for none (also for a Range or a Hash's pairs).",
   "[1, 2, 3].sum # => 6\n[{ hp: 2 }, { hp: 3 }].sum { |e| e[:hp] } # => 5"],
  ["serialize", "The Array itself: what a saved game writes for it.", "[1, 2].serialize # => [1, 2]"]
])
