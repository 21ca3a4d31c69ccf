# Answers the number, text, Array and nil-coercion tables from inside real ticks, writes
# them to answers.txt and quits.
def outcome
  "#{yield.inspect}"
rescue StandardError => e
  "raised #{e.message.lines.first.to_s.strip}"
end

def tick args
  $answers ||= []
  a = $answers
  case Kernel.tick_count
  when 0
    a << "frame_index 10: #{outcome { 0.frame_index(6, 4, true, 10) }}"
    a << "frame_index 30: #{outcome { 0.frame_index(6, 4, true, 30) }}"
    a << "frame_index 23: #{outcome { 0.frame_index(count: 6, hold_for: 4, repeat: false, tick_count_override: 23) }}"
    a << "frame_index 24: #{outcome { 0.frame_index(count: 6, hold_for: 4, repeat: false, tick_count_override: 24) }}"
    a << "idiv: #{outcome { [(-7).idiv(2), 7.idiv(2)] }}"
    a << "clamp_wrap: #{outcome { [12.clamp_wrap(0, 9), (-1).clamp_wrap(0, 9), 5.clamp_wrap(9, 0)] }}"
    a << "numbers: #{outcome { 3.numbers }}"
    a << "towards: #{outcome { [5.towards(10, 2), 9.towards(10, 2)] }}"
    a << "1.5.pos?: #{outcome { 1.5.pos? }}"
    a << "2.pos?: #{outcome { 2.pos? }}"
    a << "4.round(2): #{outcome { 4.round(2) }}"
    a << "10.from_top: #{outcome { 10.from_top }}"
    a << "percentage_of: #{outcome { 500.percentage_of(400) }}"
    a << "wrap: #{outcome { "hello world foo".wrap(11) }}"
    a << "indent_lines: #{outcome { "a\nb".indent_lines(2) }}"
    a << "characters: #{outcome { ["héllo".insert_character_at(1, "X"), "héllo".excluding_character_at(1), "héllo".excluding_last_character, "héllo".char_byte] }}"
    a << "array plus hash: #{outcome { [1, 2] + { a: 1 } }}"
    a << "array plus 5: #{outcome { [1] + 5 }}"
    a << "product: #{outcome { [1, 2].product }}"
    a << "map_2d: #{outcome { [[1, 2], [3, 4]].map_2d { |r, c, v| [r, c, v] } }}"
    a << "to_a_pairs: #{outcome { [1, 2, 3, 4, 5].to_a_pairs }}"
    a << "copy: #{outcome { o = [[1], { a: 1 }]; c = o.copy; [c == o, c[0].equal?(o[0]), c[1].equal?(o[1])] }}"
    a << "map without a block: #{outcome { [1, 2, 3].map.class }}"
    args.state.x ||= 0
    a << "x ||= 0 then nil + 1: #{outcome { nil + 1 }}"
    args.state.flag = false
    args.state.flag
    a << "false property then nil.foo: #{outcome { nil.foo }} flag=#{args.state.flag.inspect}"
    args.state.player.x = 10
    a << "player.x = 10: #{args.state.player.class} #{args.state.player.x}"
    a << "items[0]: #{outcome { args.state.items[0] }}"
    a << "items[:a]: #{outcome { args.state.things[:a] }} #{args.state.things.class}"
    args.state.late_read
  when 1
    a << "next step nil.foo: #{outcome { nil.foo }} late_read=#{args.state.late_read.inspect}"
    $vyr.ffi_file.write("answers.txt", a.join("\n") + "\n")
    $vyr.request_quit
  end
end
