# console_render.rb - drawing the developer console into outputs.reserved: the sliding
# background, the logo, the prompt, the log newest first in its colours (earlier openings'
# lines dimmed below), the scroll indicator and the hint. Drawing stops at the top of the
# screen, so a long log costs no more than a screenful.
module Vyr
  class Console
    HINT_TEXT = "Press CTRL+g or ESCAPE to clear the prompt.".freeze
    ERROR_WORDS = ["exception:", "error:", "undefined method", "failed", "syntax error", "deprecated"].freeze
    QUIET_INFO_WORDS = ["reloaded", "exported the", "~require~"].freeze
    LEVEL_COLORS = { 0 => :spam_color, 1 => :debug_color, 3 => :warn_color, 4 => :error_color,
                     5 => :unfiltered_color }.freeze

    def render(args)
      return unless @toggled_at
      # Closed and slid away: the usual case, kept cheap.
      return if !@visible && Kernel.global_tick_count - @toggled_at >= @animation_duration
      p = slide_progress
      return if p == 0
      reserved = args.outputs.reserved
      lh = line_height_px
      @bottom = top - h * p
      bg = @background_color
      reserved << { x: left, y: @bottom, w: w, h: h, r: bg.r, g: bg.g, b: bg.b, a: (bg.a * p).to_i,
                    primitive_marker: :solid }
      reserved << { x: 20, y: @bottom + logo_offset_y, w: 100, h: 100, path: @logo, a: (80 * p).to_i,
                    primitive_marker: :sprite }
      y = @bottom + 2
      @prompt.render(args, x: left + 10, y: y)
      y += lh * 1.5
      reserved << separator_line(y, p)
      y += lh / 2
      y = render_log_entries(reserved, @log, @log.length - @log_offset - 1, y, false)
      reserved << separator_line(y + lh / 2, 0.25 * p)
      y += lh
      render_log_entries(reserved, @archived_log, @archived_log.length - 1, y, true)
      if @log_offset > 0
        reserved << @font_style.label(x: right - 5, y: top - (5 + lh), text: "[#{@log_offset}/#{@log.length}]",
                                      color: @text_color, alignment_enum: 2)
      end
      reserved << { x: right - 10, y: @bottom + 10, text: HINT_TEXT, font: @font_style.font,
                    size_enum: @font_style.size_enum, alignment_enum: 2, vertical_alignment_enum: 0,
                    r: 80, g: 80, b: 80, a: 255, primitive_marker: :label }
    end

    # The logo sits on the layout's first row.
    def logo_offset_y
      @logo_offset_y ||= $vyr.args.layout.rect(row: 0, h: 1)[:center_y] - 44
    end

    def separator_line(y, alpha)
      c = @text_color
      { x: left, y: y, x2: right, y2: y, r: c.r, g: c.g, b: c.b, a: (c.a * alpha).to_i, primitive_marker: :line }
    end

    # From entries[index] towards the oldest until y passes the top; answers the next free y.
    def render_log_entries(reserved, entries, index, y, dimmed)
      lh = line_height_px
      screen_top = top
      x = left + 10
      while index >= 0 && y <= screen_top
        entry = entries[index]
        if entry.is_a?(Hash)
          sprite_h = entry[:h] || 0
          reserved << { x: x, y: y + 5, w: entry[:w] || 0, h: sprite_h, path: entry[:path],
                        a: dimmed ? 128 : 255, primitive_marker: :sprite }
          y += sprite_h + 10
        else
          entry = entry.to_s
          text = log_entry_text(entry)
          color = log_entry_color(entry)
          color = color.mult_alpha(0.5) if dimmed
          reserved << @font_style.label(x: x, y: y, text: text, color: color)
          y += lh
        end
        index -= 1
      end
      y
    end

    def log_entry_level(entry)
      return nil unless entry.start_with?("!c!")
      digit = entry[3]
      digit && digit >= "0" && digit <= "9" ? digit.to_i : nil
    end

    # The four marker characters are never drawn.
    def log_entry_text(entry)
      log_entry_level(entry) ? entry[4..-1] : entry
    end

    def log_entry_color(entry)
      level = log_entry_level(entry)
      name = LEVEL_COLORS[level]
      return send(name) if name
      log_text_color(level ? entry[4..-1] : entry)
    end

    # The colour of plain text (and of info-level entries), by the first rule that holds.
    def log_text_color(text)
      stripped = text.strip
      code = text.gsub("*", "").strip
      if (code.start_with?(":") && !code.include?(" ") && !code.include?("=>")) ||
         stripped.start_with?("#+begin_src") || stripped.start_with?("#+end_src")
        return @code_color
      end
      return @comment_color if stripped.start_with?("# ")
      return @text_color if text[0] == "|"
      lower = text.gsub("OutputsDeprecated", "").downcase
      return @error_color if ERROR_WORDS.any? { |word| log_word?(lower, word) }
      if text.start_with?("* INFO: ") && QUIET_INFO_WORDS.any? { |word| log_word?(lower, word) }
        return @text_color.mult_alpha(0.5)
      end
      unless stripped.include?(".rb")
        return @header_color if stripped.start_with?("* ")
        return @header_2_color if stripped.start_with?("** ")
      end
      return @header_color if text.start_with?("====")
      @text_color
    end

    # The word, but not as the tail of a name such as "Vyr::Error:".
    def log_word?(lower, word)
      lower.include?(word) && !lower.include?(":#{word}")
    end
  end
end
