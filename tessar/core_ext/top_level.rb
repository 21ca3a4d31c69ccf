# top_level.rb - statements the runtime library runs at the top level when it loads: the
# object the game's tick is called on, the output counters the frame-rate diagnostics read,
# and the constants other components rely on. The runtime also looks for this file beside the
# game to tell a development checkout of the runtime's own sources from a release build.
$top_level = self
$perf_counter_outputs_push_count = 0
$perf_counter_primitive_is_array = 0

XTERM_COLOR = {
  black: "\e[30m",
  red: "\e[31m",
  green: "\e[32m",
  yellow: "\e[33m",
  blue: "\e[34m",
  magenta: "\e[35m",
  cyan: "\e[36m",
  white: "\e[37m",
  bright_black: "\e[30;1m",
  bright_red: "\e[31;1m",
  bright_green: "\e[32;1m",
  bright_yellow: "\e[33;1m",
  bright_blue: "\e[34;1m",
  bright_magenta: "\e[35;1m",
  bright_cyan: "\e[36;1m",
  bright_white: "\e[37;1m",
  reset: "\e[0m"
} unless Object.const_defined?(:XTERM_COLOR)

ARRAY_WHITELIST = [:map, :flat_map, :map_with_index] unless Object.const_defined?(:ARRAY_WHITELIST)

VYR_VERSION = "4.3" unless Object.const_defined?(:VYR_VERSION)
