// xml.h - the engine's streaming XML parser. XmlTokenizer is a state machine fed one byte
// at a time that answers each byte with a token or an error; xml_parse drives it over a
// whole buffer, gathers character data, attribute values and processing-instruction text,
// and calls the caller's callbacks. No document is kept in memory and nothing recurses.
// Any thread; one parse per context at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers of xml_tokenizer_feed. Data tokens (content, attribute value, PI content) offer
// the tokenizer's data piece; the start tokens offer the name they just read.
enum XmlToken : int
{
    XML_TOKEN_NONE = 0,
    XML_TOKEN_ELEMENT_START = 1,
    XML_TOKEN_CONTENT = 2,
    XML_TOKEN_ELEMENT_END = 3,
    XML_TOKEN_ATTRIBUTE_START = 4,
    XML_TOKEN_ATTRIBUTE_VALUE = 5,
    XML_TOKEN_ATTRIBUTE_END = 6,
    XML_TOKEN_PI_START = 7,
    XML_TOKEN_PI_CONTENT = 8,
    XML_TOKEN_PI_END = 9,
    XML_ERROR_SYNTAX = -1,
    XML_ERROR_STACK_OVERFLOW = -2,
    XML_ERROR_CLOSE_TAG = -3,
    XML_ERROR_REFERENCE = -4,
    XML_ERROR_EOF = -5,
};

constexpr uint32_t XML_STACK_SIZE = 8192;

struct XmlParseContext;
typedef int (*XmlCallback)(XmlParseContext *ctx); // non-zero to go on

// Set user and the callbacks (any may be NULL, meaning "go on"); xml_parse sets the rest.
// name and data are slices (not NUL-terminated) that stay valid only during the callback,
// except an element name, which stays valid until that element ends.
struct XmlParseContext
{
    int32_t status;      // 0 while running, 1 when the document was complete, -1 on failure
    const char *message; // reason of a failure (static text), NULL on success
    uint32_t line;       // from 1
    uint32_t column;     // bytes since the last line end, the line end counting as the first
    uint32_t offset;     // bytes consumed
    const char *data;
    uint32_t data_len;
    const char *name;
    uint32_t name_len;
    void *user;
    XmlCallback begin;
    XmlCallback finish;        // runs once per xml_parse, on success and on every failure; answer ignored
    XmlCallback element_start; // data: the element name
    XmlCallback content;       // data: one run of character data between markup
    XmlCallback attribute;     // name: attribute name, data: its value
    XmlCallback element_end;
    XmlCallback processing_instruction; // name: the target, data: the text
};

struct XmlTokenizer
{
    char *element; // current element name in the stack, NULL outside the root
    char data[8];  // latest data piece (NUL-terminated); also a reference's body
    uint32_t data_len;
    char *attribute;   // current attribute name in the stack
    char *pi_target;   // current processing-instruction target in the stack
    uint32_t name_len; // length of the name offered by the latest start token
    uint64_t column;   // bytes since the last line end
    uint64_t total;    // bytes fed
    uint32_t line;
    int state;
    char *stack; // NUL, then each open name NUL-terminated
    uint32_t stack_size;
    uint32_t stack_len;
    uint32_t ref_len;     // bytes of the reference body gathered so far
    uint32_t match;       // bytes of the current element name matched by an end tag
    uint8_t quote;        // quote byte of the current quoted value
    uint8_t ignore;       // byte to drop next (LF right after a CR)
    uint8_t decl_allowed; // no markup seen yet, so an XML declaration may come
    int return_state;     // state after a reference, comment or processing instruction
    int literal_next;     // state after the literal being matched
    const char *literal;  // rest of the literal being matched
};

// Prepares tok to read a new document using stack (stack_size bytes, at least 2).
void xml_tokenizer_init(XmlTokenizer *tok, char *stack, uint32_t stack_size);
// Feeds one byte; answers an XmlToken. After an error the tokenizer must not be fed again.
int xml_tokenizer_feed(XmlTokenizer *tok, uint8_t byte);
// 0 once the root element has been closed (only whitespace, comments and PIs may follow),
// else XML_ERROR_EOF.
int xml_tokenizer_eof(const XmlTokenizer *tok);
// Decodes the reference body gathered in tok->data (tok->ref_len bytes) into the data
// piece as UTF-8. Answers the content or attribute-value token, according to where the
// reference stood, or XML_ERROR_REFERENCE.
int xml_tokenizer_reference(XmlTokenizer *tok);

// Parses length bytes. 1 when the document was complete, else 0 with ctx->status -1 and the
// reason in ctx->message; finish runs exactly once either way.
int xml_parse(const char *bytes, size_t length, XmlParseContext *ctx);
// As xml_parse over the file read through the virtual file system. An unreadable file
// gives 0 with the message "Couldn't load file" and calls no callback.
int xml_parse_file(const char *path, XmlParseContext *ctx);
