// xml.cpp - the streaming XML parser: a tokenizer fed one byte at a time and the driver
// that runs it over a buffer and calls the caller's callbacks. A game's XML files are
// hostile input, so every state answers every byte value with a token or an error, every
// write is bounded by the name stack or the data buffer, and nothing recurses.
#include "services/xml.h"

#include <SDL.h> // for SDL_calloc, SDL_realloc, SDL_free

#include <cstring>

#include "base/file.h"

// The tokenizer's states. feed switches on the current one and hands the byte to the helper group
// that owns it: the document, start tags, end tags, CDATA, references, or markup, which passes on
// to the document type, instructions and the declaration. A state answers each byte with
// XML_TOKEN_NONE, a token whose bytes or name the tokenizer holds, or a negative error, and
// xml_parse stops at the first error.
enum XmlState : int
{
    ST_START, // first byte: whitespace, "<" or a byte-order mark
    ST_BOM1,
    ST_BOM2,
    ST_PROLOG,       // before the root element
    ST_LT,           // after "<"; return_state says where (prolog, content, epilog)
    ST_BANG,         // after "<!"
    ST_LITERAL,      // matching the rest of a fixed word, then literal_next
    ST_COMMENT_OPEN, // after "<!-"
    ST_COMMENT,
    ST_COMMENT_DASH,
    ST_COMMENT_END, // after "--": only ">" may follow
    ST_DOCTYPE,
    ST_DT_QUOTE,
    ST_DT_LT,
    ST_DT_BANG,
    ST_DT_DECL,
    ST_DT_DECL_QUOTE,
    ST_PI_TARGET_START, // after "<?"
    ST_PI_TARGET,
    ST_PI_EMPTY_END, // after "<?target?"
    ST_PI_WS,
    ST_PI_TEXT,
    ST_PI_TEXT_Q, // a "?" held back
    ST_DECL_WS1,  // inside "<?xml ": version, encoding, standalone in that order
    ST_DECL_VER_EQ,
    ST_DECL_VER_QUOTE,
    ST_DECL_VER_DIGIT1,
    ST_DECL_VER_DIGITS,
    ST_DECL_AFTER_VER,
    ST_DECL_WS2,
    ST_DECL_ENC_EQ,
    ST_DECL_ENC_QUOTE,
    ST_DECL_ENC_FIRST,
    ST_DECL_ENC_REST,
    ST_DECL_AFTER_ENC,
    ST_DECL_WS3,
    ST_DECL_SA_EQ,
    ST_DECL_SA_QUOTE,
    ST_DECL_SA_VALUE,
    ST_DECL_SA_CLOSE,
    ST_DECL_TAIL,
    ST_DECL_END, // after the closing "?"
    ST_ELEM_NAME,
    ST_ELEM_ATTRS,
    ST_ATTR_NAME,
    ST_ATTR_EQ,
    ST_ATTR_QUOTE,
    ST_ATTR_VALUE,
    ST_AFTER_ATTR,
    ST_EMPTY_END, // after "/" in a start tag
    ST_CONTENT,
    ST_END_NAME, // after "</"
    ST_END_WS,
    ST_CDATA,
    ST_CDATA_B1, // one "]" held back
    ST_CDATA_B2, // "]]" held back
    ST_REF,      // after "&"
    ST_EPILOG,   // after the root element: the only state where the document may end
};

// Bit flags, several per byte. is() tests whether a byte has any of the bits it is given, so is(b,
// C_ALPHA | C_DIGIT) accepts a letter or a digit. The letter 'a', for one, is C_NAME_START,
// C_NAME, C_HEX, C_ALPHA and C_TEXT at once.
enum ByteClass : uint8_t
{
    C_WS = 1,
    C_NAME_START = 2,
    C_NAME = 4,
    C_DIGIT = 8,
    C_HEX = 16,
    C_ALPHA = 32,
    C_TEXT = 64, // content bytes that are a token each and touch no line count
};

// Wraps the array in a struct so that a constexpr function can build it and return it by value.
struct ClassTable
{
    uint8_t of[256];
};

// Runs at compile time. Carriage return is not C_WS, because feed turns every CR into LF before
// any state looks at it. Every byte from 0x80 up may start or continue a name, so names in UTF-8
// pass byte by byte.
static constexpr ClassTable make_classes()
{
    ClassTable t{};
    for (int b = 0; b < 256; b++) {
        uint8_t c = 0;
        bool alpha = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        bool digit = b >= '0' && b <= '9';
        if (b == '\t' || b == '\n' || b == ' ') {
            c |= C_WS;
        }
        if (b >= 0x80 || b == '_' || b == ':' || alpha) {
            c |= C_NAME_START | C_NAME;
        }
        if (b == '-' || b == '.' || digit) {
            c |= C_NAME;
        }
        if (digit) {
            c |= C_DIGIT | C_HEX;
        }
        if ((b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')) {
            c |= C_HEX;
        }
        if (alpha) {
            c |= C_ALPHA;
        }
        // C_TEXT leaves out exactly the bytes feed treats specially in content: NUL is an error,
        // '<' and '&' change state, and CR and LF count lines. A run of the other bytes can
        // therefore be taken at once by take_text, with only the byte and column counts moving.
        if (b != 0 && b != '<' && b != '&' && b != '\r' && b != '\n') {
            c |= C_TEXT;
        }
        t.of[b] = c;
    }
    return t;
}

static constexpr ClassTable CLASSES = make_classes();

static inline bool is(uint8_t b, uint8_t cls)
{
    return (CLASSES.of[b] & cls) != 0;
}

// xml_parse looks these up as ERROR_TEXTS[token + 5], so their order must follow the negative
// error codes from -5 up to -1. A code below -5 shows "Unknown error".
static const char *const ERROR_TEXTS[] = {
    "Unexpected EOF",
    "Invalid character or entity reference (&whatever;)",
    "Close tag does not match open tag (<Tag> .. </OtherTag>)",
    "Stack overflow (too deeply nested tags or too long element/attribute name)",
    "Syntax error (unexpected byte)",
};

// Records which callback the bytes gathered in the block's buffer belong to. Each data token sets
// it, and flush resets it to PENDING_NONE when a token of another kind arrives.
enum Pending : int
{
    PENDING_NONE,
    PENDING_CONTENT,
    PENDING_ATTRIBUTE,
    PENDING_PI
};

// The 8 in that rule covers take_token's fixed 4-byte copy. take_text instead grows the buffer
// until its whole run plus 8 bytes fits.
constexpr uint32_t DATA_INITIAL_CAPACITY = 256; // doubles when fewer than 8 bytes are free

// One allocation per parse: driver state, tokenizer and its name stack.
struct XmlParseBlock
{
    // The caller's context: the block calls its callbacks and updates its position and slices.
    XmlParseContext *ctx;
    // The data gathered for the pending callback; flush passes buf and len as that callback's
    // data. len counts only the bytes the pieces carry, even though take_token copies four at a
    // time.
    char *buf;
    uint32_t cap, len;
    Pending pending;
    XmlTokenizer tok;
    // The name stack holds element names, the current attribute name and the instruction target,
    // each followed by a NUL. Index 0 holds a NUL that element_pop stops on. The stack lives in
    // the same allocation as the block, so the names go when the block is freed.
    char stack[XML_STACK_SIZE];
};

// --- tokenizer helpers -----------------------------------------------------------------

static inline int data1(XmlTokenizer *t, uint8_t b, int token)
{
    // Sets data to the one byte and its NUL and passes the token through, so a state can end with
    // return data1(...).
    t->data[0] = (char)b;
    t->data[1] = 0;
    t->data_len = 1;
    return token;
}

// Two bytes at once: a byte held back ('?' in an instruction, ']' in CDATA) and the byte that
// showed the markup was not ending.
static inline int data2(XmlTokenizer *t, uint8_t a, uint8_t b, int token)
{
    t->data[0] = (char)a;
    t->data[1] = (char)b;
    t->data[2] = 0;
    t->data_len = 2;
    return token;
}

// Switches to ST_LITERAL, which feed_document matches byte by byte, case-sensitive, against rest;
// after the last byte the state becomes next. After "<!D", for example, "OCTYPE" must follow
// exactly, then comes ST_DOCTYPE.
static inline int literal(XmlTokenizer *t, const char *rest, int next)
{
    t->literal = rest;
    t->literal_next = next;
    t->state = ST_LITERAL;
    return XML_TOKEN_NONE;
}

// Opens a name on the stack: the byte and room for its NUL.
static inline int name_open(XmlTokenizer *t, uint8_t b, char **slot)
{
    // The check leaves room for this byte, the NUL that name_close adds, and one byte more. With a
    // stack of 8 and 5 bytes used, a sixth byte still fits (5 + 2 < 8) and its NUL lands at index
    // 6. A name too long or nested too deep gives XML_ERROR_STACK_OVERFLOW.
    if (t->stack_len + 2 >= t->stack_size) {
        return XML_ERROR_STACK_OVERFLOW;
    }
    *slot = t->stack + t->stack_len;
    t->stack[t->stack_len++] = (char)b;
    return XML_TOKEN_NONE;
}

static inline int name_add(XmlTokenizer *t, uint8_t b)
{
    if (t->stack_len + 2 >= t->stack_size) {
        return XML_ERROR_STACK_OVERFLOW;
    }
    t->stack[t->stack_len++] = (char)b;
    return XML_TOKEN_NONE;
}

// name_len counts the bytes from start to the top; the NUL is pushed afterwards. The name then
// stays on the stack as a C string until its owner drops it: attribute names at ATTRIBUTE_END,
// instruction targets at PI_END, element names in element_pop.
static inline void name_close(XmlTokenizer *t, const char *start)
{
    t->name_len = (uint32_t)(t->stack + t->stack_len - start);
    t->stack[t->stack_len++] = 0;
}

// Removes the current element's name and finds its parent's, which ends just below it.
static void element_pop(XmlTokenizer *t)
{
    // Example: the stack is "\0a\0bc\0" with "bc" open at index 3. stack_len drops to 3, and i
    // starts at 2, the NUL after "a". stack[1] is 'a', so i moves to 1, where stack[0] is NUL, and
    // "a" at index 1 is current again. A start of 1 means the root has closed.
    uint32_t start = (uint32_t)(t->element - t->stack);
    t->stack_len = start;
    if (start <= 1) {
        t->element = nullptr;
        return;
    }
    uint32_t i = start - 1; // the parent's NUL; the stack's first byte is NUL too
    while (t->stack[i - 1] != 0) {
        i--;
    }
    t->element = t->stack + i;
}

// When no element is left open, the root has closed and only the epilog may follow.
static inline int after_close(const XmlTokenizer *t)
{
    return t->element ? ST_CONTENT : ST_EPILOG;
}

// Matches "xml" in any letter case, since | 0x20 lowers ASCII letters. feed_pi rejects every such
// target except a lower-case "xml" that opens the declaration where one is allowed.
static bool is_xml_target(const char *name, uint32_t len)
{
    return len == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

// The caller has already refused 0, surrogates and anything above 0x10FFFF. Example: cp 0xE9 takes
// the two-byte branch and gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. With four bytes, the NUL
// goes to data[4].
static void utf8_encode(XmlTokenizer *t, uint32_t cp)
{
    char *d = t->data;
    if (cp < 0x80) {
        d[0] = (char)cp;
        t->data_len = 1;
    } else if (cp < 0x800) {
        d[0] = (char)(0xC0 | (cp >> 6));
        d[1] = (char)(0x80 | (cp & 0x3F));
        t->data_len = 2;
    } else if (cp < 0x10000) {
        d[0] = (char)(0xE0 | (cp >> 12));
        d[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        d[2] = (char)(0x80 | (cp & 0x3F));
        t->data_len = 3;
    } else {
        d[0] = (char)(0xF0 | (cp >> 18));
        d[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
        d[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
        d[3] = (char)(0x80 | (cp & 0x3F));
        t->data_len = 4;
    }
    d[t->data_len] = 0;
}

// --- the XML declaration ---------------------------------------------------------------

// The encoding's and standalone's quoted values and the declaration's end.
static int feed_declaration_values(XmlTokenizer *t, uint8_t b)
{
    bool ws = is(b, C_WS);
    bool quote = b == '"' || b == '\'';
    // Each state after "=" skips blanks up to the quote and records which quote it was. The value
    // must then close with that same byte.
    switch (t->state) {
    case ST_DECL_ENC_QUOTE:
    case ST_DECL_SA_QUOTE:
        if (ws) {
            return XML_TOKEN_NONE;
        }
        if (quote) {
            t->quote = b;
            t->state = t->state == ST_DECL_ENC_QUOTE ? ST_DECL_ENC_FIRST : ST_DECL_SA_VALUE;
            return XML_TOKEN_NONE;
        }
        break;
    case ST_DECL_ENC_FIRST:
        // An encoding name must begin with a letter, so an empty value, where the quote comes
        // first, is a syntax error.
        if (is(b, C_ALPHA)) {
            t->state = ST_DECL_ENC_REST;
            return XML_TOKEN_NONE;
        }
        break;
    case ST_DECL_ENC_REST:
        if (is(b, C_ALPHA | C_DIGIT) || b == '.' || b == '_' || b == '-') {
            return XML_TOKEN_NONE;
        }
        if (b == t->quote) {
            t->state = ST_DECL_AFTER_ENC;
            return XML_TOKEN_NONE;
        }
        break;
    case ST_DECL_SA_VALUE:
        // Only "yes" or "no" is accepted, each matched as a literal, and then the opening quote
        // again.
        if (b == 'y') {
            return literal(t, "es", ST_DECL_SA_CLOSE);
        }
        if (b == 'n') {
            return literal(t, "o", ST_DECL_SA_CLOSE);
        }
        break;
    case ST_DECL_SA_CLOSE:
        if (b == t->quote) {
            t->state = ST_DECL_TAIL;
            return XML_TOKEN_NONE;
        }
        break;
    case ST_DECL_TAIL:
        if (ws) {
            return XML_TOKEN_NONE;
        }
        if (b == '?') {
            t->state = ST_DECL_END;
            return XML_TOKEN_NONE;
        }
        break;
    // The declaration gives no token. Once its '>' arrives, the prolog goes on as though the
    // declaration had not been there.
    case ST_DECL_END:
        if (b == '>') {
            t->state = ST_PROLOG;
            return XML_TOKEN_NONE;
        }
        break;
    default:
        break;
    }
    return XML_ERROR_SYNTAX;
}

// The version's quoted value: "1." and at least one digit.
static int feed_declaration_version(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    case ST_DECL_VER_QUOTE:
        if (is(b, C_WS)) {
            return XML_TOKEN_NONE;
        }
        // The value must begin with "1." and have at least one digit after it: "1.0" passes, while
        // "1." and "2.0" are syntax errors.
        if (b == '"' || b == '\'') {
            t->quote = b;
            return literal(t, "1.", ST_DECL_VER_DIGIT1);
        }
        break;
    case ST_DECL_VER_DIGIT1:
        if (is(b, C_DIGIT)) {
            t->state = ST_DECL_VER_DIGITS;
            return XML_TOKEN_NONE;
        }
        break;
    default: // ST_DECL_VER_DIGITS
        if (is(b, C_DIGIT)) {
            return XML_TOKEN_NONE;
        }
        if (b == t->quote) {
            t->state = ST_DECL_AFTER_VER;
            return XML_TOKEN_NONE;
        }
        break;
    }
    return XML_ERROR_SYNTAX;
}

// The declaration's names, their "=" and the blanks between: the values are read by the
// steps above.
static int feed_declaration(XmlTokenizer *t, uint8_t b)
{
    bool ws = is(b, C_WS);
    switch (t->state) {
    // The version comes first and is required. Encoding may follow only in ST_DECL_WS2, after the
    // version. Standalone may follow a blank after either one. So the three parts keep their order
    // and none repeats.
    case ST_DECL_WS1:
        if (ws) {
            return XML_TOKEN_NONE;
        }
        if (b == 'v') {
            return literal(t, "ersion", ST_DECL_VER_EQ);
        }
        break;
    case ST_DECL_VER_EQ:
    case ST_DECL_ENC_EQ:
    case ST_DECL_SA_EQ:
        if (ws) {
            return XML_TOKEN_NONE;
        }
        if (b == '=') {
            t->state = t->state == ST_DECL_VER_EQ   ? ST_DECL_VER_QUOTE
                       : t->state == ST_DECL_ENC_EQ ? ST_DECL_ENC_QUOTE
                                                    : ST_DECL_SA_QUOTE;
            return XML_TOKEN_NONE;
        }
        break;
    case ST_DECL_VER_QUOTE:
    case ST_DECL_VER_DIGIT1:
    case ST_DECL_VER_DIGITS:
        return feed_declaration_version(t, b);
    case ST_DECL_AFTER_VER:
    case ST_DECL_AFTER_ENC:
        if (ws) {
            t->state = t->state == ST_DECL_AFTER_VER ? ST_DECL_WS2 : ST_DECL_WS3;
            return XML_TOKEN_NONE;
        }
        if (b == '?') {
            t->state = ST_DECL_END;
            return XML_TOKEN_NONE;
        }
        break;
    case ST_DECL_WS2:
    case ST_DECL_WS3:
        if (ws) {
            return XML_TOKEN_NONE;
        }
        if (b == '?') {
            t->state = ST_DECL_END;
            return XML_TOKEN_NONE;
        }
        if (b == 'e' && t->state == ST_DECL_WS2) {
            return literal(t, "ncoding", ST_DECL_ENC_EQ);
        }
        if (b == 's') {
            return literal(t, "tandalone", ST_DECL_SA_EQ);
        }
        break;
    default:
        return feed_declaration_values(t, b);
    }
    return XML_ERROR_SYNTAX;
}

// --- document type declaration, comments and processing instructions ------------------

// Processing instructions, and the XML declaration they may turn out to be.
static int feed_pi(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    case ST_PI_TARGET_START:
        if (!is(b, C_NAME_START)) {
            return XML_ERROR_SYNTAX;
        }
        // The target is pushed like a name, so an instruction inside an element sits above the
        // element's name and is dropped again at PI_END.
        t->state = ST_PI_TARGET;
        return name_open(t, b, &t->pi_target);
    case ST_PI_TARGET: {
        if (is(b, C_NAME)) {
            return name_add(t, b);
        }
        bool ws = is(b, C_WS);
        if (!ws && b != '?') {
            return XML_ERROR_SYNTAX;
        }
        name_close(t, t->pi_target);
        // Any instruction target ends the chance of a declaration, whether or not it is one, and
        // so does any other markup in ST_LT. "<?xml " is therefore accepted only as the first
        // markup, after at most a byte-order mark and blanks.
        bool decl_allowed = t->decl_allowed;
        t->decl_allowed = 0;
        if (is_xml_target(t->pi_target, t->name_len)) {
            // A target of "XML", an "xml" closed directly by '?', or an "xml" after other markup
            // is a syntax error.
            if (!decl_allowed || !ws || memcmp(t->pi_target, "xml", 3) != 0) {
                return XML_ERROR_SYNTAX;
            }
            // The target leaves the stack, because the declaration's parts are matched by state
            // rather than stored.
            t->stack_len = (uint32_t)(t->pi_target - t->stack);
            t->state = ST_DECL_WS1;
            return XML_TOKEN_NONE;
        }
        // A '?' right after the target means an instruction with no text, which still needs its
        // '>'.
        t->state = ws ? ST_PI_WS : ST_PI_EMPTY_END;
        return XML_TOKEN_PI_START;
    }
    case ST_PI_EMPTY_END:
        if (b != '>') {
            return XML_ERROR_SYNTAX;
        }
        t->stack_len = (uint32_t)(t->pi_target - t->stack);
        // return_state is where the '<' was read: prolog, content, epilog or the document type. So
        // the instruction leaves the surrounding state as it was.
        t->state = t->return_state;
        return XML_TOKEN_PI_END;
    case ST_PI_WS:
        if (is(b, C_WS)) {
            return XML_TOKEN_NONE;
        }
        [[fallthrough]];
    case ST_PI_TEXT:
        if (b == '?') {
            // A '?' is held back until the next byte shows whether it closes the instruction. If
            // it doesn't, data2 hands the '?' on together with that byte.
            t->state = ST_PI_TEXT_Q;
            return XML_TOKEN_NONE;
        }
        t->state = ST_PI_TEXT;
        return data1(t, b, XML_TOKEN_PI_CONTENT);
    case ST_PI_TEXT_Q:
        if (b == '>') {
            t->stack_len = (uint32_t)(t->pi_target - t->stack);
            t->state = t->return_state;
            return XML_TOKEN_PI_END;
        }
        t->state = ST_PI_TEXT;
        return data2(t, '?', b, XML_TOKEN_PI_CONTENT);
    default:
        return feed_declaration(t, b);
    }
}

// The document type declaration, stepped over: its quoted texts, and the declarations,
// comments and processing instructions of its internal subset.
static int feed_doctype(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    // Everything between "<!DOCTYPE" and its final '>' is skipped without tokens. Quotes hide '<'
    // and '>' from this state, so a '>' inside a quoted identifier does not end it.
    case ST_DOCTYPE:
        if (b == '"' || b == '\'') {
            t->quote = b;
            t->state = ST_DT_QUOTE;
        } else if (b == '<') {
            t->state = ST_DT_LT;
        } else if (b == '>') {
            t->state = ST_PROLOG;
        }
        return XML_TOKEN_NONE;
    case ST_DT_QUOTE:
        if (b == t->quote) {
            t->state = ST_DOCTYPE;
        }
        return XML_TOKEN_NONE;
    case ST_DT_LT:
        // Comments and instructions in the internal subset come back here through return_state,
        // not to the prolog.
        t->return_state = ST_DOCTYPE;
        if (b == '!') {
            t->state = ST_DT_BANG;
            return XML_TOKEN_NONE;
        }
        if (b == '?') {
            t->state = ST_PI_TARGET_START;
            return XML_TOKEN_NONE;
        }
        return XML_ERROR_SYNTAX;
    case ST_DT_BANG:
        if (b == '-') {
            t->state = ST_COMMENT_OPEN;
            return XML_TOKEN_NONE;
        }
        [[fallthrough]];
    // A markup declaration such as "<!ELEMENT ...>" is skipped to its '>', again with quoted text
    // hiding that byte.
    case ST_DT_DECL:
        if (b == '"' || b == '\'') {
            t->quote = b;
            t->state = ST_DT_DECL_QUOTE;
        } else if (b == '>') {
            t->state = ST_DOCTYPE;
        } else {
            t->state = ST_DT_DECL;
        }
        return XML_TOKEN_NONE;
    default: // ST_DT_DECL_QUOTE
        if (b == t->quote) {
            t->state = ST_DT_DECL;
        }
        return XML_TOKEN_NONE;
    }
}

// After "<!": comments, CDATA and the document type declaration.
static int feed_markup(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    case ST_BANG:
        if (b == '-') {
            t->state = ST_COMMENT_OPEN;
            return XML_TOKEN_NONE;
        }
        // CDATA sections are allowed only inside an element and a document type only before the
        // root; either one elsewhere is a syntax error.
        if (b == '[' && t->return_state == ST_CONTENT) {
            return literal(t, "CDATA[", ST_CDATA);
        }
        if (b == 'D' && t->return_state == ST_PROLOG) {
            return literal(t, "OCTYPE", ST_DOCTYPE);
        }
        return XML_ERROR_SYNTAX;
    case ST_COMMENT_OPEN:
        if (b != '-') {
            return XML_ERROR_SYNTAX;
        }
        t->state = ST_COMMENT;
        return XML_TOKEN_NONE;
    // Comments give no token, so the text on both sides of one joins into a single content
    // callback.
    case ST_COMMENT:
        if (b == '-') {
            t->state = ST_COMMENT_DASH;
        }
        return XML_TOKEN_NONE;
    case ST_COMMENT_DASH:
        t->state = b == '-' ? ST_COMMENT_END : ST_COMMENT;
        return XML_TOKEN_NONE;
    // "--" inside a comment must be followed by '>', so "<!-- a -- b -->" is a syntax error.
    case ST_COMMENT_END:
        if (b != '>') {
            return XML_ERROR_SYNTAX;
        }
        t->state = t->return_state;
        return XML_TOKEN_NONE;
    case ST_DOCTYPE:
    case ST_DT_QUOTE:
    case ST_DT_LT:
    case ST_DT_BANG:
    case ST_DT_DECL:
    case ST_DT_DECL_QUOTE:
        return feed_doctype(t, b);
    default:
        return feed_pi(t, b);
    }
}

// --- the document around the root element --------------------------------------------

static inline int feed_document(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    case ST_START:
        // A byte-order mark is allowed only as the document's first byte; 0xEF anywhere later is a
        // syntax error.
        if (b == 0xEF) {
            t->state = ST_BOM1;
            return XML_TOKEN_NONE;
        }
        [[fallthrough]];
    case ST_PROLOG:
    case ST_EPILOG:
        if (is(b, C_WS)) {
            if (t->state == ST_START) {
                t->state = ST_PROLOG;
            }
            return XML_TOKEN_NONE;
        }
        // Text outside the root element is a syntax error; only blanks and markup may stand there.
        if (b != '<') {
            return XML_ERROR_SYNTAX;
        }
        t->return_state = t->state == ST_EPILOG ? ST_EPILOG : ST_PROLOG;
        t->state = ST_LT;
        return XML_TOKEN_NONE;
    case ST_BOM1:
    case ST_BOM2:
        if (b != (t->state == ST_BOM1 ? 0xBB : 0xBF)) {
            return XML_ERROR_SYNTAX;
        }
        t->state = t->state == ST_BOM1 ? ST_BOM2 : ST_PROLOG;
        return XML_TOKEN_NONE;
    case ST_LT:
        if (b == '?') {
            t->state = ST_PI_TARGET_START;
            return XML_TOKEN_NONE;
        }
        // Only an instruction can turn out to be the declaration; any other markup ends the chance
        // of one.
        t->decl_allowed = 0;
        if (b == '!') {
            t->state = ST_BANG;
            return XML_TOKEN_NONE;
        }
        // An end tag is accepted only inside an element, so t->element is set when feed_end_tag
        // reads it.
        if (b == '/' && t->return_state == ST_CONTENT) {
            t->match = 0;
            t->state = ST_END_NAME;
            return XML_TOKEN_NONE;
        }
        // A name in the prolog opens the root. After the root has closed, a second element is a
        // syntax error.
        if (is(b, C_NAME_START) && t->return_state != ST_EPILOG) {
            t->state = ST_ELEM_NAME;
            return name_open(t, b, &t->element);
        }
        return XML_ERROR_SYNTAX;
    default: // ST_LITERAL
        // The literal's bytes are matched one at a time. The state changes as soon as the last
        // byte matches, so the literal's NUL is never compared.
        if (b != (uint8_t)*t->literal) {
            return XML_ERROR_SYNTAX;
        }
        if (*++t->literal == 0) {
            t->state = t->literal_next;
        }
        return XML_TOKEN_NONE;
    }
}

// --- tags ------------------------------------------------------------------------------

// After a start tag's name or an attribute: blank, "/" or ">" lead on; false for any other byte.
static inline bool tag_goes_on(XmlTokenizer *t, uint8_t b)
{
    if (is(b, C_WS)) {
        t->state = ST_ELEM_ATTRS;
    } else if (b == '/') {
        t->state = ST_EMPTY_END;
    } else if (b == '>') {
        t->state = ST_CONTENT;
    } else {
        return false;
    }
    return true;
}

// "&" in content or an attribute value: a reference, read into data until ";".
static inline int reference_open(XmlTokenizer *t, int return_state)
{
    // return_state records whether the reference's character belongs to content or to an attribute
    // value. xml_tokenizer_reference picks the token from it.
    t->return_state = return_state;
    t->ref_len = 0;
    t->state = ST_REF;
    return XML_TOKEN_NONE;
}

static inline int feed_start_tag(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    case ST_ELEM_NAME:
        // ELEMENT_START comes with the byte after the name. By then the state has already moved on
        // to attributes, an empty-element end or content.
        if (is(b, C_NAME)) {
            return name_add(t, b);
        }
        if (!tag_goes_on(t, b)) {
            return XML_ERROR_SYNTAX;
        }
        name_close(t, t->element);
        return XML_TOKEN_ELEMENT_START;
    case ST_ELEM_ATTRS:
        if (is(b, C_WS)) {
            return XML_TOKEN_NONE;
        }
        if (is(b, C_NAME_START)) {
            t->state = ST_ATTR_NAME;
            return name_open(t, b, &t->attribute);
        }
        [[fallthrough]];
    // After a value, or after a name and its blanks, only a blank, '/' or '>' may come. So two
    // attributes need a blank between them.
    case ST_AFTER_ATTR:
        return tag_goes_on(t, b) ? XML_TOKEN_NONE : XML_ERROR_SYNTAX;
    case ST_ATTR_NAME:
        if (is(b, C_NAME)) {
            return name_add(t, b);
        }
        if (is(b, C_WS)) {
            t->state = ST_ATTR_EQ;
        } else if (b == '=') {
            t->state = ST_ATTR_QUOTE;
        } else {
            return XML_ERROR_SYNTAX;
        }
        // ATTRIBUTE_START gives the name. The value's bytes follow as ATTRIBUTE_VALUE tokens and
        // its closing quote as ATTRIBUTE_END.
        name_close(t, t->attribute);
        return XML_TOKEN_ATTRIBUTE_START;
    case ST_ATTR_EQ:
        if (is(b, C_WS)) {
            return XML_TOKEN_NONE;
        }
        if (b != '=') {
            return XML_ERROR_SYNTAX;
        }
        t->state = ST_ATTR_QUOTE;
        return XML_TOKEN_NONE;
    case ST_ATTR_QUOTE:
        if (is(b, C_WS)) {
            return XML_TOKEN_NONE;
        }
        if (b != '"' && b != '\'') {
            return XML_ERROR_SYNTAX;
        }
        t->quote = b;
        t->state = ST_ATTR_VALUE;
        return XML_TOKEN_NONE;
    default: // ST_EMPTY_END
        if (b != '>') {
            return XML_ERROR_SYNTAX;
        }
        // For "<a/>", ELEMENT_START came on the '/' and ELEMENT_END comes on the '>', with no
        // content between them.
        element_pop(t);
        t->state = after_close(t);
        return XML_TOKEN_ELEMENT_END;
    }
}

static inline int feed_end_tag(XmlTokenizer *t, uint8_t b)
{
    if (t->state == ST_END_WS) {
        if (is(b, C_WS)) {
            return XML_TOKEN_NONE;
        }
        if (b != '>') {
            return XML_ERROR_SYNTAX;
        }
        t->state = after_close(t);
        return XML_TOKEN_NONE;
    }
    // match counts how many bytes of the open element's name have matched so far. At the end of
    // the name, want is its NUL, which no fed byte equals.
    uint8_t want = (uint8_t)t->element[t->match];
    if (b == want) {
        t->match++;
        return XML_TOKEN_NONE;
    }
    if (t->match == 0 && !is(b, C_NAME_START)) {
        return XML_ERROR_SYNTAX;
    }
    // Example, with "ab" open: "</ab>" ends on the '>', and "</ab >" ends on the blank and then
    // waits for '>' in ST_END_WS. "</a>" meets '>' where 'b' was wanted, and "</abc>" meets 'c'
    // where the NUL was; both give XML_ERROR_CLOSE_TAG.
    if (want == 0 && (is(b, C_WS) || b == '>')) {
        element_pop(t);
        t->state = b == '>' ? after_close(t) : ST_END_WS;
        return XML_TOKEN_ELEMENT_END;
    }
    // a different byte, a longer name or a shorter one
    if (is(b, C_NAME | C_WS) || b == '>') {
        return XML_ERROR_CLOSE_TAG;
    }
    return XML_ERROR_SYNTAX;
}

// --- character data and references -----------------------------------------------------

static inline int feed_cdata(XmlTokenizer *t, uint8_t b)
{
    switch (t->state) {
    case ST_CDATA:
        // Inside CDATA, '<' and '&' are plain text. Each byte is a content token and joins the
        // surrounding content in the same callback.
        if (b == ']') {
            t->state = ST_CDATA_B1;
            return XML_TOKEN_NONE;
        }
        return data1(t, b, XML_TOKEN_CONTENT);
    case ST_CDATA_B1:
        if (b == ']') {
            t->state = ST_CDATA_B2;
            return XML_TOKEN_NONE;
        }
        t->state = ST_CDATA;
        return data2(t, ']', b, XML_TOKEN_CONTENT);
    default: // ST_CDATA_B2
        if (b == '>') {
            t->state = ST_CONTENT;
            return XML_TOKEN_NONE;
        }
        // In "]]]>", each extra ']' is text and the last two still close the section: "a]]]>"
        // gives the content "a]".
        if (b == ']') {
            return data1(t, ']', XML_TOKEN_CONTENT);
        }
        t->state = ST_CDATA;
        // Three bytes go out at once: the two ']' and the byte that showed they were text. data2
        // is called for the first two, and the token it returns is not used.
        data2(t, ']', ']', XML_TOKEN_CONTENT);
        t->data[2] = (char)b;
        t->data[3] = 0;
        t->data_len = 3;
        return XML_TOKEN_CONTENT;
    }
}

static inline int feed_reference(XmlTokenizer *t, uint8_t b)
{
    if (b == ';') {
        t->state = t->return_state;
        return xml_tokenizer_reference(t);
    }
    // '#' is accepted anywhere here. xml_tokenizer_reference tells numeric references from named
    // ones and refuses the rest.
    if (!is(b, C_ALPHA | C_DIGIT) && b != '#') {
        return XML_ERROR_SYNTAX;
    }
    // The reference body is kept in data, at most 7 bytes. "#x1F600" and "#128512" fit; an eighth
    // byte gives XML_ERROR_REFERENCE.
    if (t->ref_len == 7) {
        return XML_ERROR_REFERENCE;
    }
    t->data[t->ref_len++] = (char)b;
    return XML_TOKEN_NONE;
}

// --- the byte-level entry --------------------------------------------------------------

// Counts lines (CR, LF and CRLF each one, read as LF) and columns, then hands the byte to the
// part of the tokenizer its state belongs to; content and attribute values, where most bytes
// of a document fall, are answered here.
static inline int feed(XmlTokenizer *t, uint8_t b)
{
    // NUL is refused first, so an ignore of 0 can never match a byte and means nothing is to be
    // skipped.
    if (b == 0) {
        return XML_ERROR_SYNTAX;
    }
    t->total++;
    // This is the LF of a CR LF pair. It is counted in total but otherwise dropped, because the CR
    // already ended the line.
    if (b == t->ignore) {
        t->ignore = 0;
        return XML_TOKEN_NONE;
    }
    t->ignore = b == '\r' ? '\n' : 0;
    if (b == '\r' || b == '\n') {
        t->line++;
        t->column = 0;
        // Every line break reaches the states as LF: "a\r\nb" and "a\rb" both give the content
        // "a\nb".
        b = '\n';
    }
    t->column++;

    switch (t->state) {
    case ST_CONTENT:
        if (b == '<') {
            t->return_state = ST_CONTENT;
            t->state = ST_LT;
            return XML_TOKEN_NONE;
        }
        if (b == '&') {
            return reference_open(t, ST_CONTENT);
        }
        return data1(t, b, XML_TOKEN_CONTENT);
    case ST_START:
    case ST_BOM1:
    case ST_BOM2:
    case ST_PROLOG:
    case ST_EPILOG:
    case ST_LT:
    case ST_LITERAL:
        return feed_document(t, b);
    case ST_ELEM_NAME:
    case ST_ELEM_ATTRS:
    case ST_AFTER_ATTR:
    case ST_ATTR_NAME:
    case ST_ATTR_EQ:
    case ST_ATTR_QUOTE:
    case ST_EMPTY_END:
        return feed_start_tag(t, b);
    case ST_ATTR_VALUE:
        if (b == t->quote) {
            // The closing quote drops the attribute name from the stack. The driver still reads
            // the name when it flushes the value for this token, before the next name can
            // overwrite it.
            t->stack_len = (uint32_t)(t->attribute - t->stack);
            t->state = ST_AFTER_ATTR;
            return XML_TOKEN_ATTRIBUTE_END;
        }
        if (b == '<') {
            return XML_ERROR_SYNTAX;
        }
        if (b == '&') {
            return reference_open(t, ST_ATTR_VALUE);
        }
        // Tabs and line breaks in a value become spaces. Characters from references take another
        // path, so "&#10;" keeps its line feed.
        return data1(t, b == '\t' || b == '\n' ? ' ' : b, XML_TOKEN_ATTRIBUTE_VALUE);
    case ST_END_NAME:
    case ST_END_WS:
        return feed_end_tag(t, b);
    case ST_CDATA:
    case ST_CDATA_B1:
    case ST_CDATA_B2:
        return feed_cdata(t, b);
    case ST_REF:
        return feed_reference(t, b);
    default:
        return feed_markup(t, b);
    }
}

// --- public tokenizer ------------------------------------------------------------------

void xml_tokenizer_init(XmlTokenizer *tok, char *stack, uint32_t stack_size)
{
    // The stack starts with one NUL. element_pop stops its walk at it, and an element starting at
    // index 1 tells it the root has closed.
    memset(tok, 0, sizeof *tok);
    tok->stack = stack;
    tok->stack_size = stack_size;
    tok->stack[0] = 0;
    tok->stack_len = 1;
    tok->line = 1;
    tok->state = ST_START;
    // Stays set until the first markup that is not an instruction opening, so only a document's
    // first markup can be the XML declaration.
    tok->decl_allowed = 1;
}

int xml_tokenizer_feed(XmlTokenizer *tok, uint8_t byte)
{
    return feed(tok, byte);
}

int xml_tokenizer_eof(const XmlTokenizer *tok)
{
    // Only the epilog counts as complete: the root has closed and no trailing comment or
    // instruction is left open. Empty input stays in ST_START and fails.
    return tok->state == ST_EPILOG ? 0 : XML_ERROR_EOF;
}

int xml_tokenizer_reference(XmlTokenizer *tok)
{
    // When called from feed_reference, the body is the reference's bytes left in data, and the
    // state is already back at return_state.
    const char *body = tok->data;
    uint32_t len = tok->ref_len < 7 ? tok->ref_len : 7;
    uint32_t cp = 0;
    // Only a lower-case 'x' marks hex. "#X41" takes the decimal branch and fails at the 'X'.
    if (len >= 2 && body[0] == '#' && body[1] == 'x') {
        for (uint32_t i = 2; i < len; i++) {
            uint8_t c = (uint8_t)body[i];
            if (!is(c, C_HEX)) {
                cp = 0;
                break;
            }
            // A hex digit's value: '7' gives 7, and 'F' or 'f' gives 15, since | 0x20 lowers the
            // letter first. With at most 7 bytes, the body holds at most 5 hex or 6 decimal
            // digits, so cp stays below 0x100000 and cannot overflow.
            cp = cp * 16 + (uint32_t)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
    } else if (len >= 1 && body[0] == '#') {
        for (uint32_t i = 1; i < len; i++) {
            uint8_t c = (uint8_t)body[i];
            if (!is(c, C_DIGIT)) {
                // A non-digit zeroes cp, and 0 is refused below. So is any reference without
                // digits, such as "#" or "#x".
                cp = 0;
                break;
            }
            cp = cp * 10 + (uint32_t)(c - '0');
        }
    } else {
        // Only the five predefined entities are known. Any other name leaves cp at 0 and gives
        // XML_ERROR_REFERENCE.
        static const struct
        {
            const char *name;
            uint32_t len;
            char value;
        } NAMED[] = {
            { "lt", 2, '<' }, { "gt", 2, '>' }, { "amp", 3, '&' }, { "apos", 4, '\'' }, { "quot", 4, '"' },
        };
        for (const auto &n : NAMED) {
            if (n.len == len && memcmp(n.name, body, len) == 0) {
                cp = (uint8_t)n.value;
            }
        }
    }
    // Refused: 0 (which includes "&#0;"), surrogates, U+FFFE, U+FFFF and anything above U+10FFFF.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) {
        return XML_ERROR_REFERENCE;
    }
    utf8_encode(tok, cp);
    // A character from a reference lands in the same callback as the text or value around it.
    return tok->return_state == ST_ATTR_VALUE ? XML_TOKEN_ATTRIBUTE_VALUE : XML_TOKEN_CONTENT;
}

// --- driver ----------------------------------------------------------------------------

static inline bool call(XmlCallback cb, XmlParseContext *ctx)
{
    // A NULL callback counts as going on; a callback that answers 0 cancels the parse.
    return cb == nullptr || cb(ctx) != 0;
}

static void clear_slices(XmlParseContext *ctx)
{
    ctx->data = nullptr;
    ctx->data_len = 0;
    ctx->name = nullptr;
    ctx->name_len = 0;
}

// Every failure goes through here. finish sees status -1 and the message with empty slices, and
// its answer is ignored. block is NULL for failures that happen before or during its allocation.
static int fail(XmlParseBlock *block, XmlParseContext *ctx, const char *message)
{
    ctx->status = -1;
    ctx->message = message;
    clear_slices(ctx);
    call(ctx->finish, ctx);
    if (block) {
        SDL_free(block->buf);
        SDL_free(block);
    }
    return 0;
}

static bool data_grow(XmlParseBlock *block)
{
    // Doubling from 0x80000000 would wrap to 0, so growth stops there. The buffer tops out at 2
    // GiB, and more data gives "Out of memory".
    if (block->cap >= 0x80000000u) {
        return false;
    }
    uint32_t cap = block->cap ? block->cap * 2 : DATA_INITIAL_CAPACITY;
    char *buf = (char *)SDL_realloc(block->buf, cap);
    if (!buf) {
        return false;
    }
    block->buf = buf;
    block->cap = cap;
    return true;
}

// Calls the pending data callback with everything gathered since the last markup.
static bool flush(XmlParseBlock *block)
{
    XmlParseContext *ctx = block->ctx;
    XmlCallback cb = block->pending == PENDING_CONTENT     ? ctx->content
                     : block->pending == PENDING_ATTRIBUTE ? ctx->attribute
                                                           : ctx->processing_instruction;
    // For an attribute value or instruction text, data still holds the attribute name or target
    // that its start token set, and that becomes name; the gathered bytes become data. An
    // attribute or instruction with no value bytes never sets a pending kind, so its callback is
    // not called.
    ctx->name = ctx->data;
    ctx->name_len = ctx->data_len;
    ctx->data = block->buf;
    ctx->data_len = block->len;
    bool ok = call(cb, ctx);
    clear_slices(ctx);
    block->len = 0;
    block->pending = PENDING_NONE;
    return ok;
}

// Answers NULL to go on, or the failure message.
static const char *take_token(XmlParseBlock *block, int token)
{
    XmlParseContext *ctx = block->ctx;
    XmlTokenizer *tok = &block->tok;
    // The position is that of the token's last byte. offset counts every byte fed, including an LF
    // that follows a CR.
    ctx->line = tok->line;
    ctx->column = (uint32_t)tok->column;
    ctx->offset = (uint32_t)tok->total;
    switch (token) {
    case XML_TOKEN_CONTENT:
    case XML_TOKEN_ATTRIBUTE_VALUE:
    case XML_TOKEN_PI_CONTENT:
        block->pending = token == XML_TOKEN_CONTENT           ? PENDING_CONTENT
                         : token == XML_TOKEN_ATTRIBUTE_VALUE ? PENDING_ATTRIBUTE
                                                              : PENDING_PI;
        if (block->cap - block->len < 8 && !data_grow(block)) {
            return "Out of memory";
        }
        // A piece is 1 to 4 bytes. utf8_encode writes up to data[4], so 4 bytes are always there
        // to copy, and 8 bytes are free in the buffer. len moves only by data_len.
        memcpy(block->buf + block->len, tok->data, 4); // a data piece is at most 4 bytes
        block->len += tok->data_len;
        return nullptr;
    default:
        break;
    }
    // Any other token first delivers the gathered data. So a value's callback comes before its
    // ATTRIBUTE_END, and text's callback before the next start or end tag.
    if (block->pending != PENDING_NONE && !flush(block)) {
        return "Cancelled";
    }
    switch (token) {
    case XML_TOKEN_ELEMENT_START:
        ctx->data = tok->element;
        ctx->data_len = tok->name_len;
        // data points at the name on the tokenizer's stack, which stays valid while the element is
        // open.
        return call(ctx->element_start, ctx) ? nullptr : "Cancelled";
    case XML_TOKEN_ELEMENT_END:
        clear_slices(ctx);
        return call(ctx->element_end, ctx) ? nullptr : "Cancelled";
    case XML_TOKEN_ATTRIBUTE_START:
        // No callback is made yet: the name waits in data until flush passes it as name together
        // with the value.
        ctx->data = tok->attribute;
        ctx->data_len = tok->name_len;
        return nullptr;
    case XML_TOKEN_PI_START:
        ctx->data = tok->pi_target;
        ctx->data_len = tok->name_len;
        return nullptr;
    case XML_TOKEN_ATTRIBUTE_END:
    case XML_TOKEN_PI_END:
        clear_slices(ctx); // an empty value or text left the popped name in data
        return nullptr;
    default:
        return "Unexpected XML parse result";
    }
}

// A run of plain text in content, taken at once: the same as feeding its bytes one by one,
// each a content token, but without a call per byte.
static bool take_text(XmlParseBlock *block, const uint8_t *text, size_t n)
{
    XmlTokenizer *tok = &block->tok;
    // Does what feed would do for each byte of the run. No byte of a C_TEXT run is a line break,
    // so only total and column move, and any pending CR LF skip is over.
    tok->total += n;
    tok->column += n;
    tok->ignore = 0;
    // Leaves data holding the last byte, as feeding the run one byte at a time would have.
    data1(tok, text[n - 1], XML_TOKEN_CONTENT);
    // n is at least 1. The buffer grows until the whole run and 8 more bytes fit.
    while (block->cap - block->len < n + 8) {
        if (!data_grow(block)) {
            return false;
        }
    }
    memcpy(block->buf + block->len, text, n);
    block->len += (uint32_t)n;
    block->pending = PENDING_CONTENT;
    XmlParseContext *ctx = block->ctx;
    ctx->line = tok->line;
    ctx->column = (uint32_t)tok->column;
    ctx->offset = (uint32_t)tok->total;
    return true;
}

int xml_parse(const char *bytes, size_t length, XmlParseContext *ctx)
{
    ctx->status = 0;
    ctx->message = nullptr;
    ctx->line = 1;
    ctx->column = 0;
    ctx->offset = 0;
    clear_slices(ctx);
    if (!call(ctx->begin, ctx)) {
        return fail(nullptr, ctx, "Cancelled");
    }

    // calloc leaves buf NULL, cap and len 0, and pending PENDING_NONE, so the first data piece
    // triggers the first growth.
    XmlParseBlock *block = (XmlParseBlock *)SDL_calloc(1, sizeof(XmlParseBlock));
    if (!block) {
        return fail(nullptr, ctx, "Out of memory");
    }
    block->ctx = ctx;
    XmlTokenizer *tok = &block->tok;
    xml_tokenizer_init(tok, block->stack, XML_STACK_SIZE);

    const uint8_t *p = (const uint8_t *)bytes;
    for (size_t i = 0; i < length;) {
        // The fast path takes a run of C_TEXT bytes in content in one call. The state is checked
        // again on every pass, so text right after a '>' takes the fast path too.
        if (tok->state == ST_CONTENT && is(p[i], C_TEXT)) {
            size_t end = i + 1;
            while (end < length && is(p[end], C_TEXT)) {
                end++;
            }
            if (!take_text(block, p + i, end - i)) {
                return fail(block, ctx, "Out of memory");
            }
            i = end;
            continue;
        }
        int token = feed(tok, p[i++]);
        if (token == XML_TOKEN_NONE) {
            continue;
        }
        if (token < 0) {
            // Negative tokens are errors and are mapped to their texts.
            return fail(block, ctx, token >= -5 ? ERROR_TEXTS[token + 5] : "Unknown error");
        }
        const char *message = take_token(block, token);
        if (message) {
            return fail(block, ctx, message);
        }
    }
    // Reaching the epilog means every data token has been flushed by a later token, so nothing is
    // left pending here.
    if (xml_tokenizer_eof(tok) != 0) {
        return fail(block, ctx, "XML document is incomplete or malformed");
    }

    SDL_free(block->buf);
    SDL_free(block);
    ctx->status = 1;
    ctx->message = nullptr;
    clear_slices(ctx);
    // finish is called on success too, with status 1, and its answer is ignored.
    call(ctx->finish, ctx);
    return 1;
}

int xml_parse_file(const char *path, XmlParseContext *ctx)
{
    size_t len = 0;
    char *bytes = file_read_all(path, &len);
    // A file that cannot be read calls neither begin nor finish, unlike a parse that fails.
    if (!bytes) {
        ctx->status = -1;
        ctx->message = "Couldn't load file";
        clear_slices(ctx);
        return 0;
    }
    int ok = xml_parse(bytes, len, ctx);
    // The file's bytes are freed after the parse. The slices handed to callbacks pointed into the
    // block and the name stack, not into these bytes.
    SDL_free(bytes);
    return ok;
}
