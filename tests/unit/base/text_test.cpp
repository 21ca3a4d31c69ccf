// alloc_printf, config_parse_line and utf8_next_codepoint.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <vector>

#include "base/text.h"

// The result is heap memory freed with SDL_free; even an empty result is a non-null allocation
// holding only the terminator.
TEST(AllocPrintf, FormatsIntoAnExactAllocation)
{
    char *s = alloc_printf("%s-%d", "janitor", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "janitor-3");
    SDL_free(s);
    s = alloc_printf("%s", "");
    EXPECT_STREQ(s, "");
    SDL_free(s);
}

TEST(ConfigParseLine, SplitsNameAndValue)
{
    // Result 1 covers blank lines, comments (# or ; as the first non-blank) and name=value pairs;
    // 0 means no name before '=' or no '=' at all. Both parts are trimmed of spaces, tabs and
    // CR/LF, the split is at the first '=' only, and a '#' after a value stays part of it.
    struct Case { const char *line; int result; const char *name; const char *value; } cases[] = {
        { "", 1, nullptr, nullptr },
        { "   \t ", 1, nullptr, nullptr },
        { "   # a comment = 1", 1, nullptr, nullptr },
        { "; another", 1, nullptr, nullptr },
        { "key=value", 1, "key", "value" },
        { "  key \t=  two words  \r\n", 1, "key", "two words" },
        { "key =", 1, "key", "" },
        { "key =    ", 1, "key", "" },
        { "a = b = c", 1, "a", "b = c" },
        { "x = 1 # not a comment", 1, "x", "1 # not a comment" },
        { "= value", 0, nullptr, nullptr },
        { "  =value", 0, nullptr, nullptr },
        { "no equals sign", 0, nullptr, nullptr },
    };
    for (const Case &c : cases) {
        // config_parse_line takes a non-const char *, so each line goes into its own writable
        // NUL-terminated buffer; name and value start as "unset" so a call that leaves them
        // untouched shows up.
        std::string copy = c.line;
        std::vector<char> buf(copy.begin(), copy.end());
        buf.push_back('\0');
        char *name = (char *)"unset", *value = (char *)"unset";
        EXPECT_EQ(config_parse_line(buf.data(), &name, &value), c.result) << c.line;
        if (c.name) {
            ASSERT_NE(name, nullptr) << c.line;
            EXPECT_STREQ(name, c.name) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        } else {
            // Blank, comment and rejected lines must all set both outputs to null.
            EXPECT_EQ(name, nullptr) << c.line;
            EXPECT_EQ(value, nullptr) << c.line;
        }
    }
}

TEST(Utf8, DecodesOrRefusesEachLeadByteAndAdvancesTheCursor)
{
    // An invalid sequence consumes the bytes it spans, so a complete overlong or out-of-range form
    // is skipped whole, while one cut short by the terminator advances just past its lead byte and
    // never onto the NUL. The empty string returns 0 without moving.
    struct Case { const char *bytes; uint32_t cp; long advance; } cases[] = {
        { "", 0, 0 },
        { "A", 0x41, 1 },
        { "\xC3\xA9", 0xE9, 2 },
        { "\xE2\x82\xAC", 0x20AC, 3 },
        { "\xF0\x9F\x98\x80", 0x1F600, 4 },
        { "\x80", UTF8_INVALID, 1 },            // stray continuation byte
        { "\xC0\x80", UTF8_INVALID, 2 },        // overlong NUL
        { "\xC3", UTF8_INVALID, 1 },            // terminator where a continuation belongs
        { "\xE0\x80\x80", UTF8_INVALID, 3 },    // overlong three-byte form
        { "\xED\xA0\x81", 0xD801, 3 },          // a surrogate that is not refused
        { "\xED\xA0\x80", UTF8_INVALID, 3 },    // 0xD800
        { "\xED\xAD\xBF", UTF8_INVALID, 3 },    // 0xDB7F
        { "\xED\xBF\xBF", UTF8_INVALID, 3 },    // 0xDFFF
        { "\xEF\xBF\xBE", UTF8_INVALID, 3 },    // 0xFFFE
        { "\xEF\xBF\xBF", UTF8_INVALID, 3 },    // 0xFFFF
        { "\xEF\xBF\xBD", 0xFFFD, 3 },
        { "\xE2\x82", UTF8_INVALID, 1 },        // cut short by the terminator
        { "\xF0\x8F\xBF\xBF", UTF8_INVALID, 4 }, // below 0x10000
        { "\xF4\x90\x80\x80", UTF8_INVALID, 4 }, // above 0x10FFFF
        { "\xF8\x80\x80\x80\x80", UTF8_INVALID, 5 },
        { "\xF8\x80\x80", UTF8_INVALID, 1 },
        { "\xFC\x80\x80\x80\x80\x80", UTF8_INVALID, 6 },
        { "\xFF", UTF8_INVALID, 1 },
    };
    for (const Case &c : cases) {
        const char *p = c.bytes;
        // The message prints the length and first byte in hex rather than the raw bytes, which may
        // not be printable.
        EXPECT_EQ(utf8_next_codepoint(&p), c.cp) << "case of " << strlen(c.bytes) << " bytes starting 0x"
                                                 << std::hex << (unsigned)(unsigned char)c.bytes[0];
        EXPECT_EQ(p - c.bytes, c.advance);
    }
}

TEST(TextEscapeControls, EscapesControlCharactersAndBackslashes)
{
    // Bytes below 0x20 and 0x7F become lowercase \xNN, a backslash is doubled, and the two-byte
    // UTF-8 forms of U+0080 to U+009F are escaped byte by byte; all other bytes, even a lone
    // trailing 0xC2, pass through unchanged.
    struct Case { const char *in, *out; } cases[] = {
        { "mygame", "mygame" },
        { "\x1b]0;owned\x07id", "\\x1b]0;owned\\x07id" },
        { "a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f" },
        { "back\\slash", "back\\\\slash" },
        { "caf\xC3\xA9", "caf\xC3\xA9" },
        // C1 controls in UTF-8: U+009B is a one-character ESC [; U+00A0 and U+0100 are not controls.
        { "a\xC2\x9B" "2Jb\xC2\x80\xC2\x9F", "a\\xc2\\x9b2Jb\\xc2\\x80\\xc2\\x9f" },
        { "\xC2\xA0\xC4\x80\xE2\x80\x9B\xC2", "\xC2\xA0\xC4\x80\xE2\x80\x9B\xC2" },
        { "", "" },
    };
    for (const Case &c : cases) {
        char *escaped = text_escape_controls(c.in);
        ASSERT_NE(escaped, nullptr);
        EXPECT_STREQ(escaped, c.out) << c.in;
        SDL_free(escaped);
    }
    // Null input yields the text "(null)", which is still an allocation to free.
    char *null_text = text_escape_controls(nullptr);
    EXPECT_STREQ(null_text, "(null)");
    SDL_free(null_text);
}
