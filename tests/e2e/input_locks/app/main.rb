# For the test that turns Num Lock and Caps Lock on and types Shift+1, Shift+/ and a: appends
# to down.txt a line for each step whose key_down holds a key other than the modifiers (those
# key names, sorted, and the character), and writes ready.txt once the window is up. (Whether
# shift is in key_down too depends on whether Shift went down in the same step.) Quits when q
# is pressed, or after sixty seconds.
MODIFIER_NAMES = %w[shift shift_left shift_right control control_left control_right alt alt_left alt_right
                    meta meta_left meta_right char raw_key]

def tick args
  down = args.inputs.keyboard.key_down
  names = down.truthy_keys.map(&:to_s)
  keys = names - MODIFIER_NAMES
  $vyr.ffi_file.append("down.txt", "#{keys.sort.join(',')} char=#{down.char}\n") unless keys.empty?
  $vyr.ffi_file.write("ready.txt", "yes") if Kernel.tick_count == 30
  $vyr.request_quit if args.inputs.keyboard.key_down.q || Kernel.tick_count > 3600
end
