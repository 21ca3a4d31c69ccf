# console_reference_docs.rb - the manual's reference for $vyr.console ($console): what a game
# and its author call on the developer console.
module Vyr
  class Console
    extend Docs

    def self.docs_class
      "* DOCS: ~$vyr.console~ (~$console~)\n" \
      "The developer console: the panel the backtick key slides down over the game, with the log\n" \
      "and a prompt that runs Ruby. A game shows values in it (~toast~, ~add_text~), puts a command\n" \
      "into its prompt for the author to run (~set_command~), and opens or closes it.\n" \
      "#+begin_src\n" \
      "  def tick args\n" \
      "    args.vyr.console.toast :score, args.state.score if args.inputs.keyboard.key_down.t\n" \
      "  end\n" \
      "#+end_src\n"
    end
  end
end

ReferenceDocs.add(Vyr::Console, "$vyr.console", [
  ["show", "Opens the console (if closed); the reason given is kept in ~show_reason~.", "$vyr.console.show"],
  ["open", "The same as ~show~.", "$vyr.console.open"],
  ["hide", "Closes the console (if open); the lines shown so far stay above the next opening's, dimmed.", "$vyr.console.hide"],
  ["close", "The same as ~hide~.", "$vyr.console.close"],
  ["toggle", "Opens the console if closed, closes it if open, as the backtick key does.", "$vyr.console.toggle"],
  ["toggled_at", "The global tick of the last opening or closing; nil before the first.", "$vyr.console.toggled_at"],
  ["visible?", "true while the console is open.", "return if $vyr.console.visible?"],
  ["hidden?", "true while the console is closed.", "$vyr.console.show if $vyr.console.hidden?"],
  ["ready?", "true once the console is open and has finished sliding down.", "$vyr.console.ready?"],
  ["slide_progress", "How far the console has slid down, 0 (closed) to 1 (open), eased.", "$vyr.console.slide_progress"],
  ["enable", "Lets the console run again after ~disable~ (hot reload does this too).", "$vyr.console.enable"],
  ["disable", "Turns the console off: it is neither drawn nor opened, and takes no keys. A fault of the console's own does this.",
   "$vyr.console.disable"],
  ["disabled?", "true while the console is turned off.", "$vyr.console.disabled?"],
  ["console_toggle_keys", "The keys that open and close the console (the backtick and its places on other layouts).",
   "$vyr.console.console_toggle_keys"],
  ["add_text", "Adds a line (any object, as its text) to the console's log, wrapped to its width; the same text again shows a repeat count. A log level (0 to 5) colours it.",
   "$vyr.console.add_text \"level loaded\""],
  ["add_sprite", "Adds a picture (a sprite Hash with ~:path~, ~:w~, ~:h~) to the log; one with the id of the last replaces it.",
   "$vyr.console.add_sprite({ path: \"sprites/hero.png\", w: 32, h: 32 })"],
  ["add_primitive", "Adds a Hash as a picture (~add_sprite~), anything else as text (~add_text~).", "$vyr.console.add_primitive \"hello\""],
  ["clear", "Empties the log, the dimmed lines above it and the prompt.", "$vyr.console.clear"],
  ["toast", "Shows an id (a Symbol) and the values given in the console for five seconds (and a second more per line), once per id until the game's files are reloaded.",
   "$vyr.console.toast :player, args.state.player"],
  ["perma_toast", "A toast that stays ten minutes, until the console is closed; given only values, it is known by their text.",
   "$vyr.console.perma_toast :player, [args.state.player]"],
  ["toast_extended", "A toast shown for the ticks given (nil for the usual time).", "$vyr.console.toast_extended :player, 120, args.state.player"],
  ["clear_toast", "Ends the toast showing, so the console stays open until closed.", "$vyr.console.clear_toast"],
  ["currently_toasting?", "true during a toast's first five seconds, while no other toast may start.", "$vyr.console.currently_toasting?"],
  ["set_command", "Puts a command into the prompt, selected, and at the newest end of the history, then opens the console: the author runs it with Enter.",
   "$vyr.console.set_command \"$vyr.reset\""],
  ["set_command_silent", "Puts a command into the prompt and the history without opening the console.", "$vyr.console.set_command_silent \"$vyr.reset\""],
  ["set_command_with_history", "As ~set_command~, with earlier commands put into the history just behind it, for Up to find.",
   "$vyr.console.set_command_with_history \"fire!\", [\"aim!\"]"],
  ["set_command_with_history_silent", "As ~set_command_with_history~, without opening the console.",
   "$vyr.console.set_command_with_history_silent \"fire!\", [\"aim!\"]"],
  ["set_command_extended", "Sets the prompt from a Hash: ~:command~, ~:histories~ (earlier commands), ~:force~ (replace a command set earlier in the same tick).",
   "$vyr.console.set_command_extended(command: \"$vyr.reset\", force: true)"],
  ["system_command", "The platform's command that opens a file (~xdg-open~, ~open~ or ~start~).", "$vyr.console.system_command"],
  ["set_system_command", "Puts into the prompt, without opening the console, a command that opens the file given with the platform's opener.",
   "$vyr.console.set_system_command \"logs/log.txt\""],
  ["file_url", "The ~file://~ URL of a path; a relative path is below the folder the game writes to.", "$vyr.console.file_url \"logs/log.txt\""],
  ["command_history", "The commands run or set, newest first (up to 1,000, kept in ~logs/console_history.txt~).",
   "puts $vyr.console.command_history.first(5)"],
  ["command_history_index", "Where Up and Down are in the history: -1 at the prompt's own text.", "$vyr.console.command_history_index"],
  ["save_history", "Writes the history to ~logs/console_history.txt~, oldest first (done at quit).", "$vyr.console.save_history"],
  ["log_offset", "How many lines the log is scrolled up from its end; ~log_offset=~ sets it, kept within the log.", "$vyr.console.log_offset = 10"],
  ["scroll_to_bottom", "Scrolls the log to its newest line.", "$vyr.console.scroll_to_bottom"],
  ["scroll_up_full", "Scrolls the log up a page (Page Up).", "$vyr.console.scroll_up_full"],
  ["scroll_down_full", "Scrolls the log down a page (Page Down).", "$vyr.console.scroll_down_full"],
  ["scroll_up_half", "Scrolls the log up half a page (the menu's up button).", "$vyr.console.scroll_up_half"],
  ["scroll_down_half", "Scrolls the log down half a page (the menu's down button).", "$vyr.console.scroll_down_half"],
  ["w", "The console's width: the game's canvas width.", "$vyr.console.w"],
  ["h", "The console's height: the game's canvas height.", "$vyr.console.h"],
  ["top", "The top of the screen (~args.grid.top~).", "$vyr.console.top"],
  ["left", "The left of the screen (~args.grid.left~).", "$vyr.console.left"],
  ["right", "The right of the screen (~args.grid.right~).", "$vyr.console.right"],
  ["line_height_px", "The height of one log line in pixels.", "$vyr.console.line_height_px"],
  ["lines_on_one_page", "How many log lines fit on the screen: a page for Page Up and Down.", "$vyr.console.lines_on_one_page"],
  ["console_text_width", "How many characters fit on one log line; longer lines wrap.", "\"x\" * $vyr.console.console_text_width"],
  ["serialize", "A Hash of whether the console is open, the log's length and the reason it was shown.", "$vyr.console.serialize[:visible]"]
])

ReferenceDocs.add_key_names(
  Vyr::Console, :docs_console_settings, "Console settings",
  "The console's settings and state, each read by ~name~ and set by ~name=~. The colours are\n" \
  "~Vyr::Console::Color~ values (~Vyr::Console::Color.new([r, g, b, a])~).",
  [["show_reason", "why the console was last shown (~:toast~, ~:exception~ ...), nil when opened by hand"],
   ["log", "the lines (and pictures) shown in the log now, oldest first"],
   ["archived_log", "the lines of earlier openings, drawn dimmed above the log"],
   ["logo", "the picture drawn behind the log (~console-logo.png~)"],
   ["animation_duration", "ticks the console takes to slide in or out (60)"],
   ["max_log_lines", "the log's length (1,000)"], ["max_history", "the history's length (1,000)"],
   ["last_command", "the last command run at the prompt"],
   ["last_command_errored", "true when the last command raised"],
   ["shown_at", "the global tick of the last ~show~"],
   ["last_log_lines", "the lines the last ~add_text~ added, for its repeat count"],
   ["last_log_lines_count", "how many times in a row those lines were added"],
   ["suppress_left_arrow_behavior", "a flag older games set; the console does not read it"],
   ["command_set_at", "the global tick of the last ~set_command~: only the first command set in a tick reaches the prompt"],
   ["toast_ids", "the ids toasted since the game's files were last reloaded"],
   ["bottom", "the y of the console's lower edge as it slides"],
   ["font_style", "the log's font, size and line height"],
   ["menu", "the buttons at the top right (~menu.buttons~)"], ["prompt", "the prompt: its text is ~prompt.current_input_str~"],
   ["background_color", "the panel's colour"], ["header_color", "the colour of ~* ~ headings"],
   ["header_2_color", "the colour of ~** ~ headings"], ["code_color", "the colour of code lines"],
   ["comment_color", "the colour of comment lines"], ["spam_color", "the colour of spam-level log lines"],
   ["debug_color", "the colour of debug-level log lines"], ["text_color", "the colour of plain text"],
   ["warn_color", "the colour of warnings"], ["error_color", "the colour of errors"],
   ["unfiltered_color", "the colour of unfiltered log lines"]],
  "$vyr.console.animation_duration = 20\n$vyr.console.background_color = Vyr::Console::Color.new([20, 20, 40, 230])"
)
