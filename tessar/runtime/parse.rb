# runtime/parse.rb - JSON and XML documents as Hashes and Arrays for games: the runtime's
# wrappers of the FFI::Misc parsers. Each answers nil for a refused document or a file that
# can't be read; the XML forms strip whitespace around texts unless told otherwise.
module Vyr
  class Runtime
    def parse_json(jsonstr)
      @ffi_misc.parse_json(jsonstr)
    end

    def parse_json_file(fname)
      @ffi_misc.parse_json_file(fname)
    end

    def parse_xml(xmlstr, stripcontent = true)
      @ffi_misc.parse_xml(xmlstr, stripcontent)
    end

    def parse_xml_file(fname, stripcontent = true)
      @ffi_misc.parse_xml_file(fname, stripcontent)
    end
  end
end
