# Uses the native loops and args.fn in the first tick, writes what they answered and quits.
class Collector
  attr_reader :seen

  def initialize
    @seen = []
  end

  def take(e, i)
    @seen << "#{e}#{i}"
  end
end

def tick args
  c = Collector.new
  Fn.each_with_index_send(%w[a b], c, :take)
  lines = [
    Fn.map([1, 2, 3]) { |x| x * 2 }.inspect,
    [1, 2, 3].a_map { |x| x + 1 }.inspect,
    c.seen.join(","),
    args.fn.add(1, nil, [2, 3]).inspect,
    $fn.equal?(args.fn).inspect,
    args.fn.pretty_format([1, { a: 2 }]).inspect
  ]
  $vyr.ffi_file.write("fn.txt", lines.join("\n"))
  $vyr.request_quit
end
