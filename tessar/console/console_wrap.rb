# console_wrap.rb - how the developer console cuts text into the lines it shows: at its own
# width in pixels, each character measured in the console's font; between words where it can
# and inside a word longer than a line where it must. Lines that wrap keep their indentation
# on every part, so code shown from the docs stays readable. The text is read byte by byte in
# one pass (indexing a UTF-8 text by character scans it from the start), and only as much of
# its end as the log can hold is wrapped at all: a text of any size costs one tick little.
module Vyr
  class Console
    # The log keeps 1,001 lines; a line is at most a screen wide, so this much of a text's end
    # holds more lines than that unless they are very long. Earlier text can't be shown anyway.
    LOG_TEXT_TAIL_BYTES = 1 << 20
    # Characters outside ASCII are measured as they come, this many at most; the rest count as
    # the widest ASCII character.
    WRAP_WIDTH_CACHE_LIMIT = 1024
    WRAP_BLANK = 32

    # Pixels a log line may take: the window less the margins the log is drawn with.
    def log_line_width_px
      w - 20
    end

    # The lines the log shows for text: its last lines only, never more than the log keeps.
    def wrap_log_text(text)
      text = text.to_s
      cut = text.bytesize > LOG_TEXT_TAIL_BYTES
      text = text.byteslice(text.bytesize - LOG_TEXT_TAIL_BYTES, LOG_TEXT_TAIL_BYTES) if cut
      lines = text.lines
      # A cut text starts inside a line, maybe inside a character: that line goes, unless it
      # is the only one.
      if cut && lines.length > 1
        lines.shift
      elsif cut
        lines[0] = wrap_from_whole_character(lines[0])
      end
      keep = MAX_LOG_LINES + 1
      limit = log_line_width_px
      parts = []
      count = 0
      index = lines.length - 1
      while index >= 0 && count < keep
        wrapped = wrap_log_line(lines[index].chomp, limit, [])
        parts << wrapped
        count += wrapped.length
        index -= 1
      end
      out = []
      parts.reverse_each { |wrapped| out.concat(wrapped) }
      out.length > keep ? out[(out.length - keep)..-1] : out
    end

    # A line cut at a byte: from its first whole character on.
    def wrap_from_whole_character(line)
      n = line.bytesize
      i = 0
      i += 1 while i < n && (line.getbyte(i) & 0xC0) == 0x80
      line.byteslice(i, n - i)
    end

    # Appends the parts of one line (no line end) to out, each at most limit pixels wide.
    def wrap_log_line(line, limit, out)
      n = line.bytesize
      widths = wrap_widths
      if n * @wrap_widest_px <= limit
        out << line
        return out
      end
      indent = 0
      indent += 1 while indent < n && line.getbyte(indent) == WRAP_BLANK
      blank_px = widths[WRAP_BLANK]
      # A deep indentation would leave no room: then the parts start at the margin.
      hang = indent * blank_px <= limit / 2 ? line.byteslice(0, indent) : ""
      hang_px = hang.bytesize * blank_px
      first = out.length  # where this line's parts begin in out
      start = 0           # first byte of the current part
      x = 0.0             # its width so far, with its indentation
      word_seen = false   # the part holds something besides its leading blanks
      break_at = nil      # first blank after the part's last word, where it may end
      i = 0
      while i < n
        byte = line.getbyte(i)
        size = 1
        if byte < 0x80
          cw = widths[byte]
        else
          size = wrap_char_size(byte)
          size = n - i if i + size > n
          cw = wrap_char_width(line.byteslice(i, size))
        end
        if byte == WRAP_BLANK
          break_at = i if word_seen && line.getbyte(i - 1) != WRAP_BLANK
        end
        if x + cw > limit && i > start
          stop = break_at || i
          out << (out.length == first ? "" : hang) + line.byteslice(start, stop - start)
          i = stop
          i += 1 while break_at && i < n && line.getbyte(i) == WRAP_BLANK
          start = i
          x = hang_px
          word_seen = false
          break_at = nil
          next
        end
        word_seen = true if byte != WRAP_BLANK
        x += cw
        i += size
      end
      out << (out.length == first ? "" : hang) + line.byteslice(start, n - start) if start < n || out.length == first
      out
    end

    # Widths of the ASCII characters in the console's font, measured once; control characters
    # count as the widest.
    def wrap_widths
      @wrap_widths ||= begin
        widths = (32..126).map { |code| wrap_measure(code.chr) }
        @wrap_widest_px = widths.max
        @wrap_cache = {}
        Array.new(32, @wrap_widest_px) + widths + [@wrap_widest_px]
      end
    end

    def wrap_char_width(char)
      width = @wrap_cache[char]
      return width if width
      return @wrap_widest_px if @wrap_cache.length >= WRAP_WIDTH_CACHE_LIMIT
      @wrap_cache[char] = wrap_measure(char)
    end

    # Eight copies measured together: the runtime rounds a measure up to a whole pixel.
    def wrap_measure(char)
      $vyr.calcstringbox(char * 8, @font_style.size_enum, @font_style.font)[0] / 8.0
    end

    # Bytes of the UTF-8 character that starts with this byte; a stray byte is one.
    def wrap_char_size(byte)
      return 4 if byte >= 0xF0
      return 3 if byte >= 0xE0
      return 2 if byte >= 0xC0
      1
    end
  end
end
