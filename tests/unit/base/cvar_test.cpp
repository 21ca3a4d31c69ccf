// The cvar registry: typed parsing, pending values, locking, duplicate registration, the
// registration hook and cvar files.
#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/cvar.h"
#include "unit/log_capture.h"
#include "unit/vfs_fixture.h"

// Logging at level spam (stdout off), so the registry's own lines can be checked.
static void start_logging()
{
    ASSERT_TRUE(log_init());
    cvar_set_by_name("log.level", "spam");
    cvar_set_by_name("log.stdout", "false");
    ASSERT_TRUE(log_configure());
    // Draining discards what start-up logged, so each test sees only its own lines.
    log_drain();
}

class CvarTest : public ::testing::Test
{
protected:
    void SetUp() override { start_logging(); }
    void TearDown() override
    {
        log_shutdown();
        // Shutting the registry down between tests means no cvar or pending value carries over.
        cvar_shutdown();
    }
};

TEST_F(CvarTest, ParsesEachTypeAsA32BitLong)
{
    // Bool is 1 for "true" in any case or for any nonzero number, "yes" and "on" are 0, and 2^32
    // still reads as 1. Int ignores trailing text and saturates at INT32_MAX and INT32_MIN. Uint
    // wraps a negative number ("-1" gives 4294967295, "-4294967295" gives 1) and saturates at
    // 4294967295.
    struct Case { CvarType type; const char *text; int64_t expect; } cases[] = {
        { CVAR_BOOL, "1", 1 }, { CVAR_BOOL, "-3", 1 }, { CVAR_BOOL, "TRUE", 1 }, { CVAR_BOOL, "True", 1 },
        { CVAR_BOOL, " 7", 1 }, { CVAR_BOOL, "4294967296", 1 }, { CVAR_BOOL, "yes", 0 }, { CVAR_BOOL, "on", 0 },
        { CVAR_BOOL, "false", 0 }, { CVAR_BOOL, "", 0 }, { CVAR_BOOL, "0", 0 },
        { CVAR_INT, "12abc", 12 }, { CVAR_INT, "abc", 0 }, { CVAR_INT, " -5", -5 }, { CVAR_INT, "+42", 42 },
        { CVAR_INT, "2147483647", INT32_MAX }, { CVAR_INT, "2147483648", INT32_MAX },
        { CVAR_INT, "99999999999", INT32_MAX }, { CVAR_INT, "-2147483648", INT32_MIN },
        { CVAR_INT, "-99999999999999999999999", INT32_MIN }, { CVAR_INT, "", 0 },
        { CVAR_UINT, "-1", 4294967295 }, { CVAR_UINT, "4294967295", 4294967295 },
        { CVAR_UINT, "4294967296", 4294967295 }, { CVAR_UINT, "99999999999999999999", 4294967295 },
        { CVAR_UINT, "-4294967295", 1 }, { CVAR_UINT, "12abc", 12 }, { CVAR_UINT, "abc", 0 },
    };
    int n = 0;
    for (const Case &c : cases) {
        // A new name for each case keeps the duplicate and pending rules out of the way.
        std::string name = "t" + std::to_string(n++);
        ASSERT_EQ(cvar_create(name.c_str(), c.type, "test", nullptr, "0"), 1);
        EXPECT_EQ(cvar_set_by_name(name.c_str(), c.text), 1);
        void *value = cvar_find(name.c_str(), nullptr, nullptr);
        int64_t got = c.type == CVAR_UINT ? (int64_t)cvar_read_uint((uint32_t *)value) : cvar_read_int((int32_t *)value);
        EXPECT_EQ(got, c.expect) << cvar_type_name(c.type) << " \"" << c.text << "\"";
    }

    // Floats ignore trailing text, and magnitudes past float range become infinities.
    struct FloatCase { const char *text; float expect; } floats[] = {
        { "1.5", 1.5f }, { "0.1", 0.1f }, { "-2.5x", -2.5f }, { "abc", 0.0f }, { "1e39", INFINITY }, { "-1e39", -INFINITY },
    };
    ASSERT_EQ(cvar_create("f", CVAR_FLOAT, "test", nullptr, "3.25"), 1);
    EXPECT_EQ(cvar_read_float((float *)cvar_find("f", nullptr, nullptr)), 3.25f);
    for (const FloatCase &c : floats) {
        cvar_set_by_name("f", c.text);
        EXPECT_EQ(cvar_read_float((float *)cvar_find("f", nullptr, nullptr)), c.expect) << c.text;
    }

    ASSERT_EQ(cvar_create("s", CVAR_STRING, "test", nullptr, "first"), 1);
    // Strings are stored exactly as given, including a trailing space, an empty text and the
    // characters '#', ';' and '='.
    for (const char *text : { "two words ", "", "#;=" }) {
        cvar_set_by_name("s", text);
        EXPECT_STREQ(*(char **)cvar_find("s", nullptr, nullptr), text);
    }
}

TEST_F(CvarTest, BindsEngineStorageWithFormattedDefaults)
{
    // Registration writes the default into the bound storage, replacing the 99 already in i.
    static int32_t i = 99, b = 0;
    static uint32_t u = 0;
    static char *s = nullptr;
    ASSERT_EQ(cvar_create_int("e.int", "an int", &i, -7), 1);
    ASSERT_EQ(cvar_create_uint("e.uint", "a uint", &u, 4000000000u), 1);
    ASSERT_EQ(cvar_create_bool("e.bool", "a bool", &b, true), 1);
    // A null description is reported back as "".
    ASSERT_EQ(cvar_create_string("e.str", nullptr, &s, "hello"), 1);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(s, "hello");

    CvarType type;
    const char *desc;
    EXPECT_EQ(cvar_find("e.uint", &type, &desc), &u);
    EXPECT_EQ(type, CVAR_UINT);
    EXPECT_STREQ(desc, "a uint");
    EXPECT_EQ(cvar_find("e.str", &type, &desc), &s);
    EXPECT_STREQ(desc, "");
    // A failed lookup zeroes the type and description outputs.
    EXPECT_EQ(cvar_find("E.INT", &type, &desc), nullptr); // names are case-sensitive
    EXPECT_EQ(type, 0);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(cvar_find(nullptr, &type, &desc), nullptr);

    std::vector<CapturedLog> logs = log_drain();
    // Defaults are logged formatted by type: a bool as "true" and a uint without a sign.
    EXPECT_TRUE(log_contains(logs, LOG_SPAM, "Registered cvar \"e.int\" (\"an int\") [default value: \"-7\"]"));
    EXPECT_TRUE(log_contains(logs, LOG_SPAM, "Registered cvar \"e.uint\" (\"a uint\") [default value: \"4000000000\"]"));
    EXPECT_TRUE(log_contains(logs, LOG_SPAM, "Registered cvar \"e.bool\" (\"a bool\") [default value: \"true\"]"));

    // Shutdown frees the texts and clears the engine variables.
    cvar_shutdown();
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(cvar_find("e.int", nullptr, nullptr), nullptr);
}

TEST_F(CvarTest, TypeNamesAndNullArguments)
{
    const char *names[] = { nullptr, "string", "int", "uint", "float", "bool", nullptr };
    for (int t = 0; t <= 6; t++) {
        EXPECT_STREQ(cvar_type_name(t), names[t]) << t;
    }
    EXPECT_EQ(cvar_create(nullptr, CVAR_INT, "d", nullptr, "1"), 0);
    EXPECT_EQ(cvar_create("x", CVAR_INT, "d", nullptr, nullptr), 0);
    EXPECT_EQ(cvar_create("x", (CvarType)9, "d", nullptr, "1"), 0);
    EXPECT_EQ(cvar_find("x", nullptr, nullptr), nullptr);
    EXPECT_EQ(cvar_set_by_name(nullptr, "1"), 0);
    EXPECT_EQ(cvar_set_by_name("x", nullptr), 0);
    EXPECT_EQ(cvar_assign(nullptr, "1"), 0);
    EXPECT_EQ(cvar_lock("x"), 0);
    EXPECT_EQ(cvar_unlock("x"), 0);
    EXPECT_EQ(cvar_is_locked("x"), 0);
}

TEST_F(CvarTest, PendingValueWaitsForRegistrationAndKeepsTheLast)
{
    // Setting a name with no cvar returns 1 and keeps the value pending; a second set replaces the
    // first.
    EXPECT_EQ(cvar_set_by_name("my.value", "1"), 1);
    EXPECT_EQ(cvar_set_by_name("my.value", "2"), 1);
    EXPECT_EQ(cvar_find("my.value", nullptr, nullptr), nullptr); // pending is not registered

    // A registration that fails leaves the pending value pending.
    EXPECT_EQ(cvar_create("my.value", (CvarType)0, "bad", nullptr, "5"), 0);

    // Registration takes the pending "2" over its default "5" and uses the pending value up.
    ASSERT_EQ(cvar_create("my.value", CVAR_INT, "desc", nullptr, "5"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("my.value", nullptr, nullptr)), 2);

    // The pending value was used up: a second registration takes its own default.
    ASSERT_EQ(cvar_create("my.value", CVAR_INT, "desc", nullptr, "7"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("my.value", nullptr, nullptr)), 7);

    // The failed registration above logged nothing at spam, and the pending value kept after it
    // was "2".
    std::vector<std::string> spam = log_texts(log_drain(), LOG_SPAM);
    std::vector<std::string> expect = {
        "Marked unregistered cvar 'my.value' (value '1') as pending.",
        "Marked unregistered cvar 'my.value' (value '2') as pending.",
        "Registered cvar \"my.value\" (\"desc\") [pending value: \"2\"]",
        "Registered cvar \"my.value\" (\"desc\") [default value: \"7\"]",
    };
    EXPECT_EQ(spam, expect);
}

TEST_F(CvarTest, LockedCvarRefusesAssignment)
{
    ASSERT_EQ(cvar_create("l.str", CVAR_STRING, "d", nullptr, "old"), 1);
    EXPECT_EQ(cvar_is_locked("l.str"), 0);
    EXPECT_EQ(cvar_lock("l.str"), 1);
    EXPECT_EQ(cvar_is_locked("l.str"), 1);
    log_drain();

    EXPECT_EQ(cvar_set_by_name("l.str", "new"), 0);
    EXPECT_STREQ(*(char **)cvar_find("l.str", nullptr, nullptr), "old");
    std::vector<CapturedLog> logs = log_drain();
    EXPECT_TRUE(log_contains(logs, LOG_ERROR, "Refusing to set locked cvar 'l.str' to 'new'"));
    // The refusal is logged under the "Engine" subsystem.
    EXPECT_EQ(logs.back().subsystem, "Engine");

    EXPECT_EQ(cvar_unlock("l.str"), 1);
    EXPECT_EQ(cvar_set_by_name("l.str", "new"), 1);
    EXPECT_STREQ(*(char **)cvar_find("l.str", nullptr, nullptr), "new");
}

struct HookCall
{
    std::string name;
    std::string description;
    CvarType type;
};

// user is the vector given with the hook.
static void record_hook(void *user, const char *name, const char *description, CvarType type)
{
    ((std::vector<HookCall> *)user)->push_back({ name, description, type });
}

TEST(CvarHook, ReplaysNewestFirstAndFollowsRegistrations)
{
    static int32_t first = 0, second = 0;
    // A duplicate name is accepted, lookups find the newest cvar, and setting by name changes only
    // its storage.
    ASSERT_EQ(cvar_create_int("a", "first a", &first, 1), 1);
    ASSERT_EQ(cvar_create("b", CVAR_STRING, "b", nullptr, "x"), 1);
    ASSERT_EQ(cvar_create_int("a", "second a", &second, 2), 1);
    EXPECT_EQ(cvar_find("a", nullptr, nullptr), &second); // the newer cvar hides the older one
    cvar_set_by_name("a", "5");
    EXPECT_EQ(second, 5);
    EXPECT_EQ(first, 1);

    std::vector<HookCall> calls;
    // Installing the hook replays every existing registration newest first, including the hidden
    // first "a".
    cvar_set_registration_hook(record_hook, &calls);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].description, "second a");
    EXPECT_EQ(calls[1].name, "b");
    EXPECT_EQ(calls[1].type, CVAR_STRING);
    EXPECT_EQ(calls[2].description, "first a");

    calls.clear();
    ASSERT_EQ(cvar_create("c", CVAR_FLOAT, "c", nullptr, "1"), 1);
    // Type 6 is invalid, so the failed registration is not reported to the hook.
    EXPECT_EQ(cvar_create("d", (CvarType)6, "d", nullptr, "1"), 0); // not reported: not registered
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "c");
    EXPECT_EQ(calls[0].type, CVAR_FLOAT);

    // A null hook stops reports of later registrations.
    cvar_set_registration_hook(nullptr, nullptr);
    ASSERT_EQ(cvar_create("e", CVAR_BOOL, "e", nullptr, "1"), 1);
    EXPECT_EQ(calls.size(), 1u);

    // Shutdown removes the hook and the pending values.
    cvar_set_registration_hook(record_hook, &calls);
    // Pending value "p" and the hook both exist before shutdown; afterwards "p" registers with its
    // own default and no hook call.
    cvar_set_by_name("p", "pending");
    cvar_shutdown();
    calls.clear();
    ASSERT_EQ(cvar_create("p", CVAR_STRING, "p", nullptr, "default"), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_STREQ(*(char **)cvar_find("p", nullptr, nullptr), "default");
    cvar_shutdown();
}

// VfsTest supplies put() for writing the file; logging starts after it and stops before it is torn
// down.
class CvarFileTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        start_logging();
    }
    void TearDown() override
    {
        log_shutdown();
        cvar_shutdown();
        VfsTest::TearDown();
    }
};

TEST_F(CvarFileTest, LineEndingsGiveTheSameLinesAndWarnings)
{
    const std::vector<std::string> lines = {
        "  # comment", "", "   ", "a.int = 12", "no equals here", "= starts with equals", "a.str =   two words  ",
        "a.empty =", "a.locked = 9", "later = x ; not a comment", "\ta.int\t=\t13 # no end comment",
    };
    for (const char *eol : { "\n", "\r\n", "\r" }) {
        std::string text;
        for (const std::string &l : lines) {
            text += l + eol;
        }
        put("cvars.txt", text);
        ASSERT_EQ(cvar_create("a.int", CVAR_INT, "d", nullptr, "0"), 1);
        ASSERT_EQ(cvar_create("a.str", CVAR_STRING, "d", nullptr, "d"), 1);
        ASSERT_EQ(cvar_create("a.empty", CVAR_STRING, "d", nullptr, "d"), 1);
        ASSERT_EQ(cvar_create("a.locked", CVAR_INT, "d", nullptr, "1"), 1);
        cvar_lock("a.locked");
        log_drain();

        cvar_load_file("cvars.txt");
        // Names the line ending in failure messages: LF, or CR followed by LF or by nothing.
        std::string what = std::string("line end ") + (eol[0] == '\n' ? "LF" : eol[1] ? "CRLF" : "CR");
        EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("a.int", nullptr, nullptr)), 13) << what;
        EXPECT_STREQ(*(char **)cvar_find("a.str", nullptr, nullptr), "two words") << what;
        EXPECT_STREQ(*(char **)cvar_find("a.empty", nullptr, nullptr), "") << what;
        EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("a.locked", nullptr, nullptr)), 1) << what;

        std::vector<CapturedLog> logs = log_drain();
        // One warning per kind: the first of it, and how many more.
        std::vector<std::string> warnings = { "cvars.txt: invalid data on line 5, ignored (and 1 more like it)" };
        EXPECT_EQ(log_texts(logs, LOG_WARN), warnings) << what;
        EXPECT_EQ(log_texts(logs, LOG_ERROR), std::vector<std::string>{ "Refusing to set locked cvar 'a.locked' to '9'" })
            << what;
        std::vector<std::string> debug = log_texts(logs, LOG_DEBUG);
        ASSERT_EQ(debug.size(), 8u) << what;
        EXPECT_EQ(debug.front(), "Loading cvars from file 'cvars.txt' ...");
        EXPECT_EQ(debug[1], "File 'cvars.txt' line 4 setting cvar 'a.int' to '12'");
        EXPECT_EQ(debug[5], "File 'cvars.txt' line 10 setting cvar 'later' to 'x ; not a comment'");
        EXPECT_EQ(debug.back(), "File 'cvars.txt' complete");

        // A name not registered yet waits as a pending value.
        ASSERT_EQ(cvar_create("later", CVAR_STRING, "d", nullptr, "d"), 1);
        EXPECT_STREQ(*(char **)cvar_find("later", nullptr, nullptr), "x ; not a comment") << what;
        cvar_shutdown();
    }
}

// The lines that show a config line's name and value (at debug, and the refusal of a locked
// cvar at error, with the registry's own lines at spam) reach stdout and the log file as
// entries: a control character in them is escaped, so a line can't retitle, clear or recolour
// the terminal. The engine's texts around them stand as they are.
TEST_F(CvarFileTest, ConfigLinesAreLoggedWithTheirControlCharactersEscaped)
{
    // Each control byte is shown as a lowercase \xNN, and the two-byte UTF-8 form of 0x9B is shown
    // byte by byte.
    struct Case { const char *what; std::string bytes; std::string shown; } cases[] = {
        { "a title-setting escape", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07" },
        { "clear screen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H" },
        { "colour", "\x1b[31m", "\\x1b[31m" },
        { "one-byte CSI in UTF-8", "\xC2\x9B" "2J", "\\xc2\\x9b2J" },
        { "backspace and delete", "\x08\x7f", "\\x08\\x7f" },
        { "the first and last C0 bytes", std::string("\x01\x1f", 2), "\\x01\\x1f" },
        { "vertical tab and form feed", "\x0b\x0c", "\\x0b\\x0c" },
    };
    for (const Case &c : cases) {
        ASSERT_EQ(cvar_create("a.str", CVAR_STRING, "d", nullptr, "d"), 1);
        ASSERT_EQ(cvar_create("a.locked", CVAR_STRING, "d", nullptr, "d"), 1);
        cvar_lock("a.locked");
        log_drain();
        // The bytes appear in a value for a registered cvar, in a value refused by a locked cvar,
        // and inside a name that is not registered yet.
        put("cvars.txt", "a.str = x" + c.bytes + "y\na.locked = x" + c.bytes + "y\nn" + c.bytes + "m = 1\n");
        cvar_load_file("cvars.txt");
        std::vector<CapturedLog> logs = log_drain();
        // Only the log lines are escaped; the stored value keeps the raw bytes.
        EXPECT_STREQ(*(char **)cvar_find("a.str", nullptr, nullptr), ("x" + c.bytes + "y").c_str()) << c.what;
        std::vector<std::string> debug = log_texts(logs, LOG_DEBUG);
        // The opening line, the three setting lines and the closing line.
        ASSERT_EQ(debug.size(), 5u) << c.what;
        EXPECT_EQ(debug[1], "File 'cvars.txt' line 1 setting cvar 'a.str' to 'x" + c.shown + "y'") << c.what;
        EXPECT_EQ(debug[2], "File 'cvars.txt' line 2 setting cvar 'a.locked' to 'x" + c.shown + "y'") << c.what;
        EXPECT_EQ(debug[3], "File 'cvars.txt' line 3 setting cvar 'n" + c.shown + "m' to '1'") << c.what;
        EXPECT_EQ(log_texts(logs, LOG_ERROR),
                  std::vector<std::string>{ "Refusing to set locked cvar 'a.locked' to 'x" + c.shown + "y'" })
            << c.what;
        // Registering the odd name uses up the pending "1", and the spam line reporting that
        // escapes the name too.
        ASSERT_EQ(cvar_create(("n" + c.bytes + "m").c_str(), CVAR_INT, "d", nullptr, "0"), 1);
        std::vector<std::string> spam = log_texts(log_drain(), LOG_SPAM);
        EXPECT_EQ(spam.back(), "Registered cvar \"n" + c.shown + "m\" (\"d\") [pending value: \"1\"]") << c.what;
        // No captured entry may contain the raw bytes anywhere.
        for (const CapturedLog &l : logs) {
            EXPECT_EQ(l.text.find(c.bytes), std::string::npos) << c.what << ": " << l.text;
        }
        cvar_shutdown();
    }
}

TEST_F(CvarFileTest, MissingFileIsSkippedSilently)
{
    // A missing file logs nothing at all, not even the opening line.
    cvar_load_file("user_cvars.txt");
    EXPECT_TRUE(log_drain().empty());
}

TEST_F(CvarFileTest, ManyUnknownNamesWaitInLinearTime)
{
    // Looking each name up in a list made 100,000 unknown names take minutes. A file stops at
    // its line limit; the command line and scripts set names one by one.
    for (int i = 0; i < 100000; i++) {
        // 100,000 pending values; "unknown.5" is then set again, and the later value must replace
        // the earlier one.
        ASSERT_EQ(cvar_set_by_name(("unknown." + std::to_string(i)).c_str(), std::to_string(i).c_str()), 1);
    }
    cvar_set_by_name("unknown.5", "again");
    log_drain();
    ASSERT_EQ(cvar_create("unknown.99999", CVAR_INT, "d", nullptr, "0"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("unknown.99999", nullptr, nullptr)), 99999);
    ASSERT_EQ(cvar_create("unknown.5", CVAR_STRING, "d", nullptr, "d"), 1);
    EXPECT_STREQ(*(char **)cvar_find("unknown.5", nullptr, nullptr), "again");
    // The pending "0" wins over the default 7.
    ASSERT_EQ(cvar_create("unknown.0", CVAR_INT, "d", nullptr, "7"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("unknown.0", nullptr, nullptr)), 0);
}

TEST_F(CvarFileTest, AFileIsReadToItsLineAndByteLimitsWithOneLinePerKind)
{
    const std::string cut_warning = "cvars.txt is longer than 10000 lines or 1048576 bytes; the rest is ignored";
    // 20,000 names no cvar has after a byte-order mark: the first 10,000 lines are read.
    std::string text = "\xEF\xBB\xBF" "first = 1\n";
    for (int i = 1; i < 20000; i++) {
        text += "unknown." + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    put("cvars.txt", text);
    cvar_load_file("cvars.txt");
    std::vector<CapturedLog> logs = log_drain();
    EXPECT_EQ(log_texts(logs, LOG_WARN), std::vector<std::string>{ cut_warning });
    // Only the first pending line is logged on its own, and the other 9999 are summed up in one
    // line.
    std::vector<std::string> debug = {
        "Loading cvars from file 'cvars.txt' ...",
        "File 'cvars.txt' line 1 setting cvar 'first' to '1'",
        "File 'cvars.txt' set 9999 more cvars not registered yet",
        "File 'cvars.txt' complete",
    };
    EXPECT_EQ(log_texts(logs, LOG_DEBUG), debug);
    ASSERT_EQ(cvar_create("first", CVAR_INT, "d", nullptr, "0"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("first", nullptr, nullptr)), 1) << "the mark is not part of the name";
    ASSERT_EQ(cvar_create("unknown.9999", CVAR_INT, "d", nullptr, "0"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("unknown.9999", nullptr, nullptr)), 9999);
    ASSERT_EQ(cvar_create("unknown.10000", CVAR_INT, "d", nullptr, "0"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("unknown.10000", nullptr, nullptr)), 0);
    cvar_shutdown();

    // A line the byte limit cuts is left out whole.
    put("cvars.txt", "a = 1\nb = " + std::string(2 * 1024 * 1024, 'x') + "\n");
    cvar_load_file("cvars.txt");
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN), std::vector<std::string>{ cut_warning });
    ASSERT_EQ(cvar_create("a", CVAR_INT, "d", nullptr, "0"), 1);
    EXPECT_EQ(cvar_read_int((int32_t *)cvar_find("a", nullptr, nullptr)), 1);
    ASSERT_EQ(cvar_create("b", CVAR_STRING, "d", nullptr, "unset"), 1);
    EXPECT_STREQ(*(char **)cvar_find("b", nullptr, nullptr), "unset");
}
