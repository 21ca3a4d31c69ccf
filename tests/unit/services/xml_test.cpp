// The XML tokenizer and parser: a table of documents and the callbacks they produce,
// positions of failures, a seeded round trip of random trees, and a seeded mutation loop
// that checks the parser's promises on broken input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "services/xml.h"
#include "unit/sdl_alloc_fail.h"
#include "unit/vfs_fixture.h"

namespace {

// What the callbacks saw: "S:a A:x=1 C:hi P:t=text E", plus the checks every callback makes.
struct Trace {
    // One token per callback, in order, separated by single spaces.
    std::string out;
    char cancel = 0; // the callback kind that answers 0 ('B' for begin), or 0
    // begins and finishes count those two callbacks. depth goes up on each element start and down
    // on each end, and max_depth keeps the highest depth reached.
    int begins = 0, finishes = 0, depth = 0, max_depth = 0;
    // slices_ok turns false when a slice with a nonzero length is null or holds a NUL, or when a
    // content, attribute or PI callback gets empty data. depth_ok turns false when more ends
    // arrive than starts.
    bool slices_ok = true, depth_ok = true;
    SdlAllocFailure *alloc_failure = nullptr; // installed at the first element start, if asked
    // When set, record installs alloc_failure at the first element start, so the parser's setup
    // allocations succeed and only later growth fails.
    bool fail_allocs = false;
};

std::string slice(bool *ok, const char *p, uint32_t len)
{
    // A zero length returns an empty string without reading p, so a null pointer with length 0 is
    // allowed.
    if (len == 0) return std::string();
    if (p == nullptr || memchr(p, 0, len) != nullptr) *ok = false; // stale stack bytes hold NULs
    return p ? std::string(p, len) : std::string();
}

// Appends one trace token, for example "A:x=1", and checks the callback's promises. It returns 0,
// which makes the parser cancel, only when this callback's kind is the one Trace::cancel names.
int record(XmlParseContext *ctx, char kind)
{
    Trace *t = (Trace *)ctx->user;
    std::string name = slice(&t->slices_ok, ctx->name, ctx->name_len);
    std::string data = slice(&t->slices_ok, ctx->data, ctx->data_len);
    if (!t->out.empty()) t->out += ' ';
    t->out += kind;
    if (kind == 'S' || kind == 'C') t->out += ':' + data;
    if (kind == 'A' || kind == 'P') t->out += ':' + name + '=' + data;
    if (kind == 'S') t->max_depth = std::max(t->max_depth, ++t->depth);
    if (kind == 'E' && --t->depth < 0) t->depth_ok = false;
    // The parser sends no callback for empty attribute values, empty text or empty PIs (see the
    // table case about them), so empty data here means it broke that rule.
    if ((kind == 'C' || kind == 'A' || kind == 'P') && data.empty()) t->slices_ok = false;
    if (kind == 'S' && t->fail_allocs && !t->alloc_failure) t->alloc_failure = new SdlAllocFailure();
    return t->cancel != kind;
}

// Counts the call and cancels the parse right away when cancel is 'B'.
int on_begin(XmlParseContext *ctx)
{
    Trace *t = (Trace *)ctx->user;
    t->begins++;
    return t->cancel != 'B';
}
// Removes any installed allocation failure, so allocations made after the parse, including the
// test's own, succeed again.
int on_finish(XmlParseContext *ctx)
{
    Trace *t = (Trace *)ctx->user;
    t->finishes++;
    delete t->alloc_failure;
    t->alloc_failure = nullptr;
    return 0; // ignored
}
int on_start(XmlParseContext *ctx) { return record(ctx, 'S'); }
int on_content(XmlParseContext *ctx) { return record(ctx, 'C'); }
int on_attribute(XmlParseContext *ctx) { return record(ctx, 'A'); }
int on_end(XmlParseContext *ctx) { return record(ctx, 'E'); }
int on_pi(XmlParseContext *ctx) { return record(ctx, 'P'); }

// Zero-initialization leaves status, message and position at zero, so a test can check what the
// parser filled in. Every callback writes into the same Trace through user.
XmlParseContext context_for(Trace *t)
{
    XmlParseContext ctx{};
    ctx.user = t;
    ctx.begin = on_begin;
    ctx.finish = on_finish;
    ctx.element_start = on_start;
    ctx.content = on_content;
    ctx.attribute = on_attribute;
    ctx.element_end = on_end;
    ctx.processing_instruction = on_pi;
    return ctx;
}

struct Result {
    int answer;
    XmlParseContext ctx;
    Trace trace;
};

// The parse runs synchronously, so ctx.user only has to point at r.trace while xml_parse runs; no
// callback reads it after the call returns.
Result parse(const std::string &doc, char cancel = 0)
{
    Result r{};
    r.trace.cancel = cancel;
    r.ctx = context_for(&r.trace);
    r.ctx.user = &r.trace;
    r.answer = xml_parse(doc.data(), doc.size(), &r.ctx);
    return r;
}

// Compared by content with EXPECT_STREQ, so each string has to match the parser's message text
// exactly.
const char *const SYNTAX = "Syntax error (unexpected byte)";
const char *const OVERFLOW = "Stack overflow (too deeply nested tags or too long element/attribute name)";
const char *const MISMATCH = "Close tag does not match open tag (<Tag> .. </OtherTag>)";
const char *const REFERENCE = "Invalid character or entity reference (&whatever;)";
const char *const INCOMPLETE = "XML document is incomplete or malformed";
const char *const CANCELLED = "Cancelled";

struct Case {
    const char *what;
    std::string doc;
    const char *message; // nullptr: the document is complete
    // An empty trace means the case expects no callback at all besides begin and finish.
    const char *trace;   // nullptr: not compared (too long to write out)
    char cancel = 0;
};

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

std::vector<Case> cases()
{
    return {
        { "empty input", "", INCOMPLETE, "" },
        { "whitespace only", " \n\t\r\n ", INCOMPLETE, "" },
        { "unclosed root", "<a><b></b>", INCOMPLETE, "S:a S:b E" },
        { "unclosed end tag", "<a></a ", INCOMPLETE, "S:a E" },
        { "empty root", "<a/>", nullptr, "S:a E" },
        { "blank before > of the root's end tag", "<a></a >", nullptr, "S:a E" },
        { "blanks and line ends before >", "<a><b></b\n\t></a  \r\n>", nullptr, "S:a S:b E E" },
        { "nested elements and text", "<a><b>hi</b>yo<c/></a>", nullptr, "S:a S:b C:hi E C:yo S:c E E" },
        { "attributes, both quotes, blanks around =", "<a x='1' y = \"2\" z=\"'\"/>", nullptr,
          "S:a A:x=1 A:y=2 A:z=' E" },
        { "no blank between attributes", "<a x=\"1\"y=\"2\"/>", SYNTAX, "S:a A:x=1" },
        { "< in an attribute value", "<a x=\"<\"/>", SYNTAX, "S:a" },
        { "attribute without a value", "<a x/>", SYNTAX, "S:a" },
        { "tab and line ends in an attribute value", "<a x=\"1\t2\n3\r\n4\"/>", nullptr, "S:a A:x=1 2 3 4 E" },
        { "references in an attribute value", "<a x=\"&lt;&#x9;&#65;&quot;\"/>", nullptr, "S:a A:x=<\tA\" E" },
        { "empty attribute value and empty PIs give no callback", "<a x=\"\" y=''><?p?><?q  ?></a>", nullptr,
          "S:a E" },
        { "reference x41", "<a>&#x41;</a>", nullptr, "S:a C:A E" },
        { "reference x1F600", "<a>&#x1F600;</a>", nullptr, "S:a C:\xF0\x9F\x98\x80 E" },
        { "reference decimal", "<a>&#233;&#65;</a>", nullptr, "S:a C:\xC3\xA9" "A E" },
        { "named references", "<a>&lt;&gt;&amp;&apos;&quot;</a>", nullptr, "S:a C:<>&'\" E" },
        { "reference x10FFFF has an 8-byte body", "<a>&#x10FFFF;</a>", REFERENCE, "S:a" },
        { "reference nbsp", "<a>&nbsp;</a>", REFERENCE, "S:a" },
        { "reference zero", "<a>&#0;</a>", REFERENCE, "S:a" },
        { "reference surrogate", "<a>&#xD800;</a>", REFERENCE, "S:a" },
        { "reference FFFE", "<a>&#xFFFE;</a>", REFERENCE, "S:a" },
        { "reference without digits", "<a>&#x;</a>", REFERENCE, "S:a" },
        { "reference with a letter after decimal digits", "<a>&#12a;</a>", REFERENCE, "S:a" },
        { "empty reference", "<a>&;</a>", REFERENCE, "S:a" },
        { "reference with a bad byte", "<a>&a-b;</a>", SYNTAX, "S:a" },
        { "unterminated reference at a blank", "<a>& </a>", SYNTAX, "S:a" },
        { "comment holding -- not followed by >", "<a><!-- x -- y --></a>", SYNTAX, "S:a" },
        { "comment ending in --->", "<a>x<!-- y --->z</a>", SYNTAX, "S:a" },
        { "empty comment", "<a>x<!---->z</a>", nullptr, "S:a C:xz E" },
        { "comment and CDATA inside one content run", "<a>x<!-- c -->y<![CDATA[<&]]>z</a>", nullptr,
          "S:a C:xy<&z E" },
        { "CDATA holds back ] and ]]", "<a><![CDATA[]x]]y]]]]></a>", nullptr, "S:a C:]x]]y]] E" },
        { "CDATA outside the root", "<![CDATA[x]]><a/>", SYNTAX, "" },
        { "text after the root", "<a/>x", SYNTAX, "S:a E" },
        { "second root", "<a/><b/>", SYNTAX, "S:a E" },
        { "text before the root", "x<a/>", SYNTAX, "" },
        { "whitespace, comments and PIs after the root", "<a/> <!--c--> <?p d?>\n", nullptr, "S:a E P:p=d" },
        { "mismatched end tag", "<a></b>", MISMATCH, "S:a" },
        { "shorter end tag", "<ab></a>", MISMATCH, "S:ab" },
        { "longer end tag", "<a></ab>", MISMATCH, "S:a" },
        { "end tag not starting with a name byte", "<a></1>", SYNTAX, "S:a" },
        { "CR LF and CR in content", "<a>x\r\ny\rz\n</a>", nullptr, "S:a C:x\ny\nz\n E" },
        { "?? before > inside a PI", "<a><?p x?" "?>y?></a>", nullptr, "S:a P:p=x?" "?>y E" },
        { "? followed by another byte in a PI", "<?p a?b c?><a/>", nullptr, "P:p=a?b c S:a E" },
        { "PI without blank after the target", "<?p-x?><a/>", nullptr, "S:a E" },
        { "PI target then a bad byte", "<?p/?><a/>", SYNTAX, "" },
        { "byte-order mark", "\xEF\xBB\xBF<a/>", nullptr, "S:a E" },
        { "broken byte-order mark", "\xEF<a/>", SYNTAX, "" },
        { "XML declaration", "\xEF\xBB\xBF<?xml version='1.0' encoding=\"UTF-8\" standalone='yes' ?><a/>", nullptr,
          "S:a E" },
        { "XML declaration after whitespace", " \n<?xml version = \"1.10\"?>\n<a/>", nullptr, "S:a E" },
        { "XML declaration with standalone only", "<?xml version=\"1.0\" standalone=\"no\"?><a/>", nullptr,
          "S:a E" },
        { "XML declaration after a comment", "<!--c--><?xml version=\"1.0\"?><a/>", SYNTAX, "" },
        { "XML declaration inside the root", "<a><?xml version=\"1.0\"?></a>", SYNTAX, "S:a" },
        { "XML declaration version 2", "<?xml version=\"2.0\"?><a/>", SYNTAX, "" },
        { "XML declaration with mixed quotes", "<?xml version=\"1.0'?><a/>", SYNTAX, "" },
        { "XML declaration with encoding after standalone", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"x\"?><a/>",
          SYNTAX, "" },
        { "xml target in capitals", "<?XML version=\"1.0\"?><a/>", SYNTAX, "" },
        { "target that only begins with xml", "<?xml-stylesheet href=\"s\"?><a/>", nullptr,
          "P:xml-stylesheet=href=\"s\" S:a E" },
        { "DOCTYPE with an internal subset holding a PI",
          "<!DOCTYPE a [ <!ENTITY x \"y>\"> <?p in?> <!-- c> --> <!ATTLIST a b CDATA '>'> ]><a/>", nullptr,
          "P:p=in S:a E" },
        { "DOCTYPE with a quoted >", "<!DOCTYPE a SYSTEM \"a>b\"><a/>", nullptr, "S:a E" },
        { "DOCTYPE holding an element", "<!DOCTYPE a [<b>]><a/>", SYNTAX, "" },
        { "DOCTYPE spelled differently", "<!doctype a><a/>", SYNTAX, "" },
        { "NUL byte", std::string("<a>\0</a>", 8), SYNTAX, "S:a" },
        { "non-ASCII names and text", "<\xC3\xA9l \xC3\xA0=\"\xFF\">\x80</\xC3\xA9l>", nullptr,
          "S:\xC3\xA9l A:\xC3\xA0=\xFF C:\x80 E" },
        { "names nested past 8192 bytes", repeat("<abcdefg>", 1100), OVERFLOW, nullptr },
        { "attribute name past 8192 bytes", "<a " + std::string(9000, 'n') + "=\"1\"/>", OVERFLOW, "S:a" },
        { "names nested just below the limit", repeat("<a>", 4095) + repeat("</a>", 4095), nullptr, nullptr },
        { "begin answers 0", "<a/>", CANCELLED, "", 'B' },
        { "element start answers 0", "<a>x</a>", CANCELLED, "S:a", 'S' },
        { "content answers 0", "<a>x</a>", CANCELLED, "S:a C:x", 'C' },
        { "attribute answers 0", "<a x=\"1\"/>", CANCELLED, "S:a A:x=1", 'A' },
        { "PI answers 0", "<?p d?><a/>", CANCELLED, "P:p=d", 'P' },
        { "element end answers 0", "<a/>", CANCELLED, "S:a E", 'E' },
    };
}

} // namespace

TEST(Xml, TableOfDocuments)
{
    // Each case is checked for the same contract: answer 1 with status 1 and no message on
    // success, answer 0 with status -1 and the expected message on failure. Begin and finish must
    // each run exactly once, even for empty input and for a cancel in begin.
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        Result r = parse(c.doc, c.cancel);
        EXPECT_EQ(r.answer, c.message ? 0 : 1);
        EXPECT_EQ(r.ctx.status, c.message ? -1 : 1);
        if (c.message) {
            EXPECT_STREQ(r.ctx.message, c.message);
        } else {
            EXPECT_EQ(r.ctx.message, nullptr);
        }
        if (c.trace) {
            EXPECT_EQ(r.trace.out, c.trace);
        }
        EXPECT_EQ(r.trace.begins, 1);
        EXPECT_EQ(r.trace.finishes, 1);
        EXPECT_TRUE(r.trace.slices_ok);
        EXPECT_TRUE(r.trace.depth_ok);
    }
}

TEST(Xml, DeepNestingReportsEveryLevelUntilTheStackIsFull)
{
    // The numbers fit each nesting level using its name's length plus one byte out of 8192. With
    // that count, 4095 one-byte names take 4095 × 2 = 8190 and fit, while 4096 take 8192 and
    // overflow. The 1100 seven-byte names in the table take 1100 × 8 = 8800.
    Result ok = parse(repeat("<a>", 4095) + repeat("</a>", 4095));
    EXPECT_EQ(ok.trace.max_depth, 4095);
    EXPECT_EQ(ok.trace.depth, 0);
    Result over = parse(repeat("<a>", 4096));
    EXPECT_STREQ(over.ctx.message, OVERFLOW);
    // Even when the parse overflows, every level up to 4095 still received its element start
    // before the failure.
    EXPECT_EQ(over.trace.max_depth, 4095);
}

TEST(Xml, PositionIsAfterTheLatestToken)
{
    struct Pos { const char *doc; uint32_t line, column, offset; } cases[] = {
        { "<a>\n  <b></c>", 2, 6, 9 },            // element start of b, at its ">"
        { "<a>\r\n\r\nx&nbsp;</a>", 3, 2, 8 },    // content x; the LF after a CR counts in the offset
        { "<a x='1'\n y='2' z='<'/>", 2, 10, 18 }, // attribute start of z
        { "<a/>\n", 1, 4, 4 },                     // success: the element end
        { " \n ", 1, 0, 0 },                       // no token at all
    };
    for (const Pos &p : cases) {
        Result r = parse(p.doc);
        EXPECT_EQ(r.ctx.line, p.line) << p.doc;
        EXPECT_EQ(r.ctx.column, p.column) << p.doc;
        EXPECT_EQ(r.ctx.offset, p.offset) << p.doc;
    }
}

TEST(Xml, OutOfMemoryFailsCleanly)
{
    {
        // The failure is installed before the call, so even the parser's first allocation fails.
        // No element callback runs, but finish still runs once.
        Trace t;
        XmlParseContext ctx = context_for(&t);
        SdlAllocFailure failing;
        EXPECT_EQ(xml_parse("<a/>", 4, &ctx), 0);
        EXPECT_STREQ(ctx.message, "Out of memory");
        EXPECT_EQ(t.finishes, 1);
    }
    Trace t;
    // Here the failure starts at the first element start. That callback arrives ("S:a"), but the
    // text "text" cannot be buffered, so no content callback follows.
    t.fail_allocs = true; // from the first element start on: the data buffer can't grow
    XmlParseContext ctx = context_for(&t);
    EXPECT_EQ(xml_parse("<a>text</a>", 11, &ctx), 0);
    EXPECT_STREQ(ctx.message, "Out of memory");
    EXPECT_EQ(t.out, "S:a");
    EXPECT_EQ(t.finishes, 1);
}

TEST(Xml, LongTextArrivesInOneCallback)
{
    std::string text;
    for (int i = 0; i < 100000; i++) text += (char)('a' + i % 26);
    // 100,000 bytes of text followed by the same text in CDATA must come back as one content
    // callback. The parser does not split text at a size limit or at the CDATA boundary.
    Result r = parse("<a>" + text + "<![CDATA[" + text + "]]></a>");
    EXPECT_EQ(r.trace.out, "S:a C:" + text + text + " E");
}

using XmlFileTest = VfsTest;

TEST_F(XmlFileTest, ParsesAFileAndRefusesAMissingOneWithoutCallbacks)
{
    put("data/map.xml", "<map><tile id=\"1\"/></map>");
    Trace t;
    XmlParseContext ctx = context_for(&t);
    // put writes the file into the fixture's virtual file system, where xml_parse_file reads it.
    EXPECT_EQ(xml_parse_file("data/map.xml", &ctx), 1);
    EXPECT_EQ(t.out, "S:map S:tile A:id=1 E E");

    Trace missing;
    ctx = context_for(&missing);
    EXPECT_EQ(xml_parse_file("data/none.xml", &ctx), 0);
    EXPECT_EQ(ctx.status, -1);
    EXPECT_STREQ(ctx.message, "Couldn't load file");
    // A file that cannot be loaded fails before parsing starts, so neither begin nor finish runs,
    // unlike the failures in the table.
    EXPECT_EQ(missing.begins + missing.finishes, 0);
}

// --- round trip of random trees ----------------------------------------------------------

namespace {

struct Gen {
    std::mt19937 rng;
    // Draws a value in 0..n-1 from the fixed-seed generator. The same seed always produces the
    // same sequence of documents.
    int pick(int n) { return (int)(rng() % (unsigned)n); }

    std::string name()
    {
        // Names start with a letter, _, : or a multi-byte UTF-8 character and continue with up to
        // five more pieces, so they run from 1 to 6 pieces.
        static const char *const starts[] = { "a", "Z", "_", ":", "\xC3\xA9", "\xE6\x97\xA5" };
        static const char *const rest[] = { "a", "b", "-", ".", "9", "_", "\xC3\xB6" };
        std::string n = starts[pick(6)];
        for (int i = pick(6); i > 0; i--) n += rest[pick(7)];
        return n;
    }

    std::string bytes()
    {
        // Zero to six pieces drawn from bytes that need escaping or that sit near markup, plus
        // multi-byte UTF-8, an invalid byte (\xFF) and a control byte.
        static const char *const pieces[] = { "a", "Z", " ", "<", "&", "\"", "'", "\t", "\n", "\r", ">", "]",
                                              "]]", "?", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\x01" };
        std::string s;
        for (int i = pick(7); i > 0; i--) s += pieces[pick(18)];
        return s;
    }
};

// Writes s so that the parser reads it back as exactly the same bytes. Attribute values are always
// written in double quotes, so both quote marks are escaped there. Raw tabs and line ends in an
// attribute would be read as blanks ("1\t2\n3" reads as "1 2 3"), so they become references.
std::string escape(const std::string &s, bool attribute)
{
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '<': out += "&lt;"; break;
        case '&': out += "&amp;"; break;
        case '\r': out += "&#13;"; break; // a raw CR would be read as LF
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\'': out += attribute ? "&apos;" : "'"; break;
        case '\t': out += attribute ? "&#x9;" : "\t"; break; // raw, both read as a blank
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        default: out += ch;
        }
    }
    return out;
}

// Writes one element with random attributes and children; appends the expected trace.
void write_element(Gen &g, int depth, std::string &doc, std::vector<std::string> &trace)
{
    std::string n = g.name();
    doc += "<" + n;
    trace.push_back("S:" + n);
    std::vector<std::string> used;
    for (int i = g.pick(4); i > 0; i--) {
        std::string a = g.name(), v = g.bytes();
        // A repeated attribute name is skipped rather than redrawn, so an element can get fewer
        // attributes than were picked.
        if (std::find(used.begin(), used.end(), a) != used.end()) continue;
        used.push_back(a);
        doc += (g.pick(2) ? " " : "\n\t") + a + (g.pick(2) ? "=" : " = ") + "\"" + escape(v, true) + "\"";
        // An empty value still goes into the document, but it is expected to produce no attribute
        // callback.
        if (!v.empty()) trace.push_back("A:" + a + "=" + v);
    }
    // One element in four is written self-closing, with no content.
    if (g.pick(4) == 0) {
        doc += "/>";
        trace.push_back("E");
        return;
    }
    doc += ">";
    std::string run; // text since the last element boundary
    // Below depth 4, up to five children are drawn from all five kinds, and kinds 3 and 4 nest a
    // new element. From depth 4 on only kinds 0 to 2 are drawn, so a tree is never more than five
    // elements deep.
    for (int i = g.pick(depth < 4 ? 6 : 3); i > 0; i--) {
        int kind = g.pick(depth < 4 ? 5 : 3);
        if (kind == 0) {
            std::string text = g.bytes();
            doc += escape(text, false);
            run += text;
        } else if (kind == 1) {
            std::string text = g.bytes();
            // CDATA cannot hold "]]>", and a raw CR in it would be read as LF, so a draw
            // containing either is dropped.
            if (text.find("]]>") != std::string::npos || text.find('\r') != std::string::npos) continue;
            doc += "<![CDATA[" + text + "]]>";
            run += text;
        } else if (kind == 2) {
            // A comment holding a single "-", or "<" and "&", must not end early or be read as
            // markup. Comments add nothing to the text run.
            doc += "<!-- " + std::string(g.pick(2) ? "-" : "<&") + " -->";
        } else {
            // The expected content callbacks break only at element boundaries. Text, CDATA and
            // comments between two tags merge into one run, as in the table case with a comment
            // and CDATA inside one content run.
            if (!run.empty()) trace.push_back("C:" + run);
            run.clear();
            write_element(g, depth + 1, doc, trace);
        }
    }
    if (!run.empty()) trace.push_back("C:" + run);
    // Half the end tags have a blank and a line end before ">", which the parser accepts.
    doc += "</" + n + (g.pick(2) ? ">" : " \n>");
    trace.push_back("E");
}

std::string join(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

std::string random_document(Gen &g, std::string *trace)
{
    std::vector<std::string> parts;
    // Half the documents start with an XML declaration, which produces no callback.
    std::string doc = g.pick(2) ? "<?xml version=\"1.0\"?>\n" : "";
    write_element(g, 0, doc, parts);
    *trace = join(parts);
    return doc;
}

} // namespace

TEST(Xml, RandomTreesWrittenWithReferencesParseBackToTheSameTrace)
{
    // The fixed seed makes a failure repeat on every run. ASSERT stops at the first bad document
    // and prints it.
    Gen g{ std::mt19937(1234) };
    for (int i = 0; i < 2000; i++) {
        std::string expected;
        std::string doc = random_document(g, &expected);
        Result r = parse(doc);
        ASSERT_EQ(r.answer, 1) << r.ctx.message << " at line " << r.ctx.line << " in\n" << doc;
        ASSERT_EQ(r.trace.out, expected) << doc;
    }
}

// --- mutation loop ---------------------------------------------------------------------

TEST(Xml, MutatedDocumentsKeepTheParsersPromises)
{
    std::vector<std::string> seeds;
    for (const Case &c : cases()) {
        // Documents of 2000 bytes or more are left out, which drops the deep-nesting cases and
        // keeps each mutated parse small.
        if (c.doc.size() < 2000) seeds.push_back(c.doc);
    }
    Gen g{ std::mt19937(99) };
    for (int i = 0; i < 40; i++) {
        std::string unused;
        seeds.push_back(random_document(g, &unused));
    }
    // Pieces of markup and references that, when spliced in at random offsets, push the parser
    // into its less common states.
    static const char *const tokens[] = { "<", ">", "/", "?", "!", "&", ";", "]]>", "<!--", "-->", "<![CDATA[",
                                          "<?xml ", "?>", "&#x", "&#", "\"", "'", "=", "\r", "\n", "\t",
                                          "<!DOCTYPE", "</", "/>", "\xEF\xBB\xBF" };
    std::mt19937 rng(20240611);
    // A range of zero gives 0 instead of taking a remainder by zero.
    auto pick = [&](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    // Every message the parser may report. Any other text fails the check below.
    const char *messages[] = { "Unexpected EOF", REFERENCE, MISMATCH, OVERFLOW, SYNTAX, INCOMPLETE, CANCELLED };

    for (int i = 0; i < 200000; i++) {
        std::string doc = seeds[pick(seeds.size())];
        // Each input gets one to four mutations: overwrite a byte, insert a random byte, erase 1
        // to 8 bytes, insert a token, copy up to 15 bytes from the document itself, or insert a
        // prefix of up to 31 bytes from a seed.
        for (int m = 1 + (int)pick(4); m > 0; m--) {
            size_t at = pick(doc.size() + 1);
            switch (pick(6)) {
            case 0: if (at < doc.size()) doc[at] = (char)rng(); break;
            case 1: doc.insert(at, 1, (char)rng()); break;
            case 2: doc.erase(at, 1 + pick(8)); break;
            case 3: doc.insert(at, tokens[pick(std::size(tokens))]); break;
            case 4: doc.insert(at, doc.substr(pick(doc.size() + 1), pick(16))); break;
            case 5: doc.insert(at, seeds[pick(seeds.size())].substr(0, pick(32))); break;
            }
        }
        static const char cancels[] = { 'S', 'C', 'A', 'E', 'P' };
        // About one parse in 50 cancels at a randomly chosen callback kind. 'B' is left out, so
        // the parser still runs past begin.
        char cancel = pick(50) == 0 ? cancels[pick(5)] : 0;
        Result r = parse(doc, cancel);
        bool known = r.ctx.message == nullptr;
        for (const char *m : messages) known |= r.ctx.message && strcmp(r.ctx.message, m) == 0;
        // Answer and status agree (1 with 1, 0 with -1), and a message is present exactly when the
        // parse fails and comes from the list above. Begin and finish each run once, every slice
        // is valid, depth never goes below zero, and on success every element that started also
        // ended.
        bool ok = (r.answer == 1) == (r.ctx.status == 1) && (r.answer == 0) == (r.ctx.status == -1) &&
                  (r.ctx.message != nullptr) == (r.answer == 0) && known && r.trace.finishes == 1 &&
                  r.trace.begins == 1 && r.trace.slices_ok && r.trace.depth_ok &&
                  (r.answer == 0 || r.trace.depth == 0);
        ASSERT_TRUE(ok) << "input " << i << ": answer " << r.answer << ", status " << r.ctx.status << ", message "
                        << (r.ctx.message ? r.ctx.message : "(none)") << ", finishes " << r.trace.finishes << ", slices " << r.trace.slices_ok
                        << ", depth " << r.trace.depth_ok << "\n" << r.trace.out
                        << "\n" << doc;
    }
}
