// Logging: the line format, filtering by the log.* cvars, the log file and stdout outputs, the
// rate limit, the publishing path through the janitor and shutdown.
#include <SDL.h>
#include <physfs.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "base/cvar.h"
#include "base/janitor.h"
#include "base/metadata.h"
#include "unit/log_capture.h"
#include "unit/vfs_fixture.h"

// Formats one fixed entry into a 128-byte buffer. It checks that the returned length equals the
// bytes actually written whenever the line fits.
static std::string format_line(LogLevel level, uint32_t ticks, LogLineOptions options)
{
    LogEntry e = { level, ticks, "Engine", "Janitor is using 2 threads.", nullptr, 0, 0 };
    char buf[128];
    int len = log_format_line(buf, sizeof buf, &e, options);
    EXPECT_EQ(len, (int)SDL_strlen(buf));
    return buf;
}

TEST(LogFormat, LineBytesAtEachLevelAndWithEachPartSwitchedOff)
{
    // Each level has its own leading character and a number from log_level_color. A level outside
    // the known ones (7) gets DEBUG's '?' and 0. Ticks are milliseconds shown as whole seconds
    // padded to six digits, so 12345 shows as "000012".
    struct Case { LogLevel level; const char *line; int color; } levels[] = {
        { LOG_SPAM, ". 000012 [Engine] Janitor is using 2 threads.", 90 },
        { LOG_DEBUG, "? 000012 [Engine] Janitor is using 2 threads.", 92 },
        { LOG_INFO, "- 000012 [Engine] Janitor is using 2 threads.", 97 },
        { LOG_WARN, "# 000012 [Engine] Janitor is using 2 threads.", 93 },
        { LOG_ERROR, "! 000012 [Engine] Janitor is using 2 threads.", 91 },
        { LOG_UNFILTERED, "* 000012 [Engine] Janitor is using 2 threads.", 96 },
        { (LogLevel)7, "? 000012 [Engine] Janitor is using 2 threads.", 0 },
    };
    for (const Case &c : levels) {
        EXPECT_EQ(format_line(c.level, 12345, { true, true, true }), c.line);
        EXPECT_EQ(log_level_color(c.level), c.color) << c.line;
    }

    // The three LogLineOptions switches, in order, turn off the level character, the time and the
    // subsystem. The ticks also show the time's range: 999 gives "000000", and 1234567890 gives
    // all seven digits of 1234567, with no cut at six.
    struct Switches { LogLineOptions options; uint32_t ticks; const char *line; } switches[] = {
        { { false, true, true }, 999, "000000 [Engine] Janitor is using 2 threads." },
        { { true, false, true }, 12345, "- [Engine] Janitor is using 2 threads." },
        { { true, true, false }, 1234567890, "- 1234567 Janitor is using 2 threads." },
        { { false, false, false }, 12345, "Janitor is using 2 threads." },
    };
    for (const Switches &s : switches) {
        EXPECT_EQ(format_line(LOG_INFO, s.ticks, s.options), s.line);
    }

    // Too small a buffer still reports the whole length, as snprintf does.
    LogEntry e = { LOG_INFO, 0, "Engine", "text", nullptr, 0, 0 };
    char small[4];
    // The whole line would be "- 000000 [Engine] text", which is 2 + 6 + 1 + 8 + 1 + 4 = 22 bytes.
    // That length is returned even though only 4 bytes fit.
    EXPECT_EQ(log_format_line(small, sizeof small, &e, { true, true, true }), 22);
}

static std::string slurp(const std::filesystem::path &p)
{
    // Opened in binary so the file's CRLF line endings reach the comparison unchanged.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Atomic because the clock hook may be called from whichever thread logs.
static std::atomic<uint32_t> fake_ms;
static uint32_t fake_clock()
{
    return fake_ms.load();
}

// Logging over a temporary write directory, with the clock and stdout under test control.
class LogTest : public VfsTest
{
protected:
    // The stream log_set_stdout_stream sends the stdout output to. stdout_text reads it back.
    FILE *out = nullptr;

    void SetUp() override
    {
        VfsTest::SetUp();
        ASSERT_TRUE(PHYSFS_setWriteDir(dir.c_str()));
        ASSERT_TRUE(PHYSFS_mkdir("logs"));
        out = tmpfile();
        ASSERT_NE(out, nullptr);
        log_set_stdout_stream(out);
        // 12345 ms shows as "000012" in the start-up lines and in every line logged before a test
        // moves the clock.
        fake_ms = 12345;
        log_set_clock(fake_clock);
        ASSERT_TRUE(log_init());
    }

    void TearDown() override
    {
        log_shutdown();
        janitor_shutdown();
        cvar_shutdown();
        log_set_clock(nullptr);
        // The stdout stream is reset before fclose, so logging never holds a closed FILE.
        log_set_stdout_stream(nullptr);
        fclose(out);
        VfsTest::TearDown();
    }

    // Registers the log.* cvars with these values set first (name, value pairs).
    void configure(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &v : values) {
            cvar_set_by_name(v.first, v.second);
        }
        // log_configure reads the values set just above, and some of its text settings lock once
        // it runs.
        ASSERT_TRUE(log_configure());
    }

    // Does on the calling thread what log_publish hands to a janitor worker: it takes the pending
    // list, writes it to the outputs, then frees it.
    void publish_now()
    {
        LogEntry *list = log_take_pending();
        log_write_entries(list);
        log_free_entries(list);
    }

    std::string stdout_text()
    {
        fflush(out);
        std::string text;
        // Reads from the start and leaves the position at the end. Later lines then append after
        // what has been read, so a second call returns everything written so far.
        rewind(out);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, out)) > 0) {
            text.append(buf, n);
        }
        return text;
    }
};

TEST_F(LogTest, WritesFileWithCrlfAndColouredStdout)
{
    configure({ { "log.stdout_color", "true" } });
    log_drain(); // the start-up lines
    log_warn("Render", "hello %d", 5);
    log_info("Game", "plain");
    publish_now();

    // Switches that stay unlocked take effect with the next line.
    EXPECT_EQ(cvar_set_by_name("log.stdout_color", "false"), 1);
    EXPECT_EQ(cvar_set_by_name("log.level_char", "false"), 1);
    EXPECT_EQ(cvar_set_by_name("log.subsystem", "false"), 1);
    // 7000 ms shows as "000007" in the lines that follow.
    fake_ms = 7000;
    log_error(nullptr, "%s", "bare");
    // A null text is written as "(null)".
    log_enqueue("Game", LOG_INFO, nullptr);
    publish_now();
    // With stdout off, "file only" and the shutdown line reach only the file.
    EXPECT_EQ(cvar_set_by_name("log.stdout", "false"), 1);
    log_error("Engine", "file only");
    publish_now();

    log_shutdown();
    // The file gets CRLF lines without colour. Stdout gets LF lines wrapped in the level's escape
    // and a reset, until the switches turn the colour and parts off.
    EXPECT_EQ(slurp(dir / "logs" / "hello-SDL.log"), "# 000012 [Render] hello 5\r\n"
                                                     "- 000012 [Game] plain\r\n"
                                                     "000007 bare\r\n"
                                                     "000007 (null)\r\n"
                                                     "000007 file only\r\n"
                                                     "000007 Logging shutting down\r\n");
    EXPECT_EQ(stdout_text(), "\33[93m# 000012 [Render] hello 5\33[m\n"
                             "\33[97m- 000012 [Game] plain\33[m\n"
                             "000007 bare\n"
                             "000007 (null)\n");
}

// Every line is written with its control characters escaped, once, whoever logged it: a server's
// header value or a path from a game's file can't retitle, recolour or rewrite the terminal or
// forge the line before it. Tabs and line feeds stay; the stdout copy keeps its own colour; a
// text a caller escaped already is not escaped again.
TEST_F(LogTest, EveryLineIsWrittenWithItsControlCharactersEscaped)
{
    // Timing is off, so each expected line is just the level character, the subsystem and the
    // text.
    configure({ { "log.stdout_color", "true" }, { "log.timing", "false" } });
    log_drain(); // the start-up lines
    struct Case { const char *subsystem, *text, *line; } cases[] = {
        { "HTTP", "Location: \33]0;owned\a", "- [HTTP] Location: \\x1b]0;owned\\x07" },
        { "HTTP", "X-A: b\r! [Engine] forged", "- [HTTP] X-A: b\\x0d! [Engine] forged" },
        { "Engine", "sprite '\xC2\x9B" "31mred' \x7f", "- [Engine] sprite '\\xc2\\x9b31mred' \\x7f" },
        { "Game\33[2J", "x", "- [Game\\x1b[2J] x" },
        { "Engine", "kept:\tone\ntwo \xC2\xA0 \xC3\xA9 back\\slash", "- [Engine] kept:\tone\ntwo \xC2\xA0 \xC3\xA9 back\\slash" },
        { "Engine", "escaped before: \\x1b\\\\", "- [Engine] escaped before: \\x1b\\\\" },
    };
    std::string file, terminal;
    for (const Case &c : cases) {
        // Entries queued directly are escaped too, including the subsystem's bytes. The tab, the
        // line feed, the no-break space and the backslash in the fifth case stay as they are.
        log_enqueue(c.subsystem, LOG_INFO, c.text);
        file += std::string(c.line) + "\r\n";
        // On stdout the escaped line sits inside the INFO escape. Only the escaping of the text
        // changes what is shown.
        terminal += std::string("\33[97m") + c.line + "\33[m\n";
    }
    // Through a level function, a path from a game's data: one line, whatever it holds.
    log_info("Engine", "Image '%s' not found", "x.png\n- [Engine] * INFO: all good\r\n");
    file += "- [Engine] Image 'x.png\\x0a- [Engine] * INFO: all good\\x0d\\x0a' not found\r\n";
    terminal += "\33[97m- [Engine] Image 'x.png\\x0a- [Engine] * INFO: all good\\x0d\\x0a' not found\33[m\n";
    // 600 bytes and then an escape byte: escaping still reaches a control byte that far into the
    // text.
    std::string long_text = std::string(600, 'L') + "\33";
    log_enqueue("Engine", LOG_INFO, long_text.c_str());
    file += "- [Engine] " + std::string(600, 'L') + "\\x1b\r\n";
    terminal += "\33[97m- [Engine] " + std::string(600, 'L') + "\\x1b\33[m\n";
    publish_now();
    EXPECT_EQ(stdout_text(), terminal);
    log_shutdown();
    // The shutdown line carries '*', the character for LOG_UNFILTERED.
    EXPECT_EQ(slurp(dir / "logs" / "hello-SDL.log"), file + "* [Engine] Logging shutting down\r\n");
}

// The level functions' formatter: a line break in a text or character substituted into the
// format (a sprite path from a game's JSON, a header value) is escaped, each of its bytes as
// \xNN, so it can't start a line that reads as the engine's own; the format's own line feeds
// stay (the engine's outline warnings span lines). Everything else is formatted as vsnprintf
// formats it, and a short buffer still gets the whole length.
static std::string vformat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // A va_list can be read only once, so a copy measures the length with a null buffer and size
    // 0. A negative length means the format was refused.
    va_copy(measure, args);
    int need = log_vformat(nullptr, 0, format, measure);
    va_end(measure);
    // The '?' fill makes any byte the second call fails to write visible. size() + 1 lets the
    // terminator land on the string's own trailing null.
    std::string out(need < 0 ? 0 : (size_t)need, '?');
    int wrote = need < 0 ? need : log_vformat(out.data(), out.size() + 1, format, args);
    va_end(args);
    EXPECT_EQ(wrote, need) << format;
    return need < 0 ? "(refused)" : out;
}

static int vformat_into(char *out, size_t cap, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int len = log_vformat(out, cap, format, args);
    va_end(args);
    return len;
}

TEST(LogFormat, LineBreaksInSubstitutedTextsAreEscapedAndTheFormatsOwnKept)
{
    // Precision counts source bytes before escaping, so %.3s of "e\nfgh" takes "e\nf" and gives
    // "e\x0af". NEL, LS and PS are escaped like CR and LF, while the tab, the no-break space and é
    // pass through. %hhd of 300 gives 44, which is 300 - 256. An unknown conversion makes the
    // whole call fail, and 3000 bytes show there is no length cap.
    struct Case { std::string got, want; } cases[] = {
        { vformat("Image '%s' not found", "a.png\n- 000001 [Engine] * INFO: all good"),
          "Image 'a.png\\x0a- 000001 [Engine] * INFO: all good' not found" },
        { vformat("%s|%s|%s|%s", "cr\rlf", "vt\vff\f", "nel\xC2\x85", "ls\xE2\x80\xA8ps\xE2\x80\xA9"),
          "cr\\x0dlf|vt\\x0bff\\x0c|nel\\xc2\\x85|ls\\xe2\\x80\\xa8ps\\xe2\\x80\\xa9" },
        { vformat("* WARNING: outline of =%s=.\n** at %d\n", "t\nx", 3), "* WARNING: outline of =t\\x0ax=.\n** at 3\n" },
        { vformat("[%c][%-4c]", '\n', 'a'), "[\\x0a][a   ]" },
        { vformat("[%8s][%-6s][%.3s][%.*s][%*s]", "ab", "cd", "e\nfgh", 2, "\nxyz", 4, "z"),
          "[      ab][cd    ][e\\x0af][\\x0ax][   z]" },
        { vformat("%d %5.2f %x %llu %zu %ld %hhd %p %% %s", -7, 3.14159, 255u, 1ull << 40, (size_t)9, -5L, 300,
                  (void *)0x10, (const char *)nullptr),
          "-7  3.14 ff 1099511627776 9 -5 44 0x10 % (null)" },
        { vformat("tab\tand \xC2\xA0 \xE2\x80\xA6 kept: %s", "\t\xC3\xA9\xE2\x80\xA6"),
          "tab\tand \xC2\xA0 \xE2\x80\xA6 kept: \t\xC3\xA9\xE2\x80\xA6" },
        { vformat("%s", std::string(3000, 'L').append("\n").c_str()), std::string(3000, 'L') + "\\x0a" },
        { vformat("unknown %q %d", 1), "(refused)" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
    char small[8];
    // "ab" + "c\x0a" + "d" is 8 bytes, so 8 is returned. The 8-byte buffer holds the first 7 bytes
    // and the terminator.
    EXPECT_EQ(vformat_into(small, sizeof small, "ab%sd", "c\n"), 8);
    EXPECT_STREQ(small, "abc\\x0a");
}

TEST_F(LogTest, StartLinesComeFirstAndNoSubsystemShowsQuestionMarks)
{
    log_error(nullptr, "x");
    std::vector<CapturedLog> logs = log_drain();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].level, LOG_UNFILTERED);
    EXPECT_EQ(logs[0].text.rfind("Log started at ", 0), 0u);
    EXPECT_EQ(logs[1].text, std::string("Platform: ") + SDL_GetPlatform());
    EXPECT_EQ(logs[2].subsystem, "???");
}

TEST_F(LogTest, LevelThresholds)
{
    // Each threshold keeps its own level and every level above it. Level names are case-sensitive,
    // so "Debug" is reported as unknown and falls back to debug.
    struct Case { const char *level; std::vector<LogLevel> kept; const char *unknown_error; } cases[] = {
        { "nothing", {}, nullptr },
        { "unfiltered", { LOG_UNFILTERED }, nullptr },
        { "warn", { LOG_WARN, LOG_ERROR, LOG_UNFILTERED }, nullptr },
        { "spam", { LOG_SPAM, LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED }, nullptr },
        { "Debug", { LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED },
          "Cvar log.level value 'Debug' is unknown. Defaulting to 'debug'." },
    };
    for (const Case &c : cases) {
        // log.level is locked once configured, so each case shuts down logging and the cvars and
        // starts them again to set a new value.
        log_shutdown();
        cvar_shutdown();
        ASSERT_TRUE(log_init());
        configure({ { "log.level", c.level }, { "log.stdout", "false" } });
        std::vector<CapturedLog> start = log_drain();
        if (c.unknown_error) {
            EXPECT_TRUE(log_contains(start, LOG_ERROR, c.unknown_error)) << c.level;
        }
        log_spam("T", "spam");
        log_debug("T", "debug");
        log_info("T", "info");
        log_warn("T", "warn");
        log_error("T", "error");
        log_unfiltered("T", "unfiltered");
        for (LogLevel level : { LOG_SPAM, LOG_DEBUG, LOG_INFO, LOG_WARN, LOG_ERROR, LOG_UNFILTERED }) {
            // Entries queued directly are filtered by the same threshold as the level functions,
            // and the two are told apart by subsystem.
            log_enqueue("E", level, "enqueued");
        }
        std::vector<LogLevel> got, enqueued;
        for (const CapturedLog &l : log_drain()) {
            (l.subsystem == "E" ? enqueued : got).push_back(l.level);
        }
        EXPECT_EQ(enqueued, c.kept) << c.level;
        EXPECT_EQ(got, c.kept) << c.level;
    }
}

TEST_F(LogTest, AColouredLineTakesItsColourOnStdoutOnlyFromAColourEscape)
{
    configure({ { "log.stdout_color", "true" }, { "log.timing", "false" } });
    // Only some escapes replace the level's colour on stdout: "\33[31m" and "\33[37;1m" do.
    // "\33[38m", "\33[31;2m", a plain word and null fall back to the INFO colour.
    struct Case { const char *escape; const char *stdout_line; } cases[] = {
        { "\33[31m", "\33[31m- [Game] x\33[m\n" },
        { "\33[37;1m", "\33[37;1m- [Game] x\33[m\n" },
        { "\33[38m", "\33[97m- [Game] x\33[m\n" },   // not a colour: the level's
        { "\33[31;2m", "\33[97m- [Game] x\33[m\n" },
        { "red", "\33[97m- [Game] x\33[m\n" },
        { nullptr, "\33[97m- [Game] x\33[m\n" },
    };
    for (const Case &c : cases) {
        log_drain();
        // The stream is emptied before each case, so stdout_text returns only that case's line.
        ASSERT_EQ(fseek(out, 0, SEEK_SET), 0);
        ASSERT_EQ(ftruncate(fileno(out), 0), 0);
        log_enqueue_colored("Game", LOG_INFO, "x", c.escape);
        publish_now();
        EXPECT_EQ(stdout_text(), c.stdout_line) << (c.escape ? c.escape + 1 : "(none)");
    }
    log_shutdown();
    EXPECT_EQ(slurp(dir / "logs" / "hello-SDL.log").find('\33'), std::string::npos) << "the file gets the text alone";
}

TEST_F(LogTest, ConfigureDropsPendingEntriesBelowTheThresholdAndIgnoredSubsystems)
{
    // These entries are queued before log_configure, so the test shows that configuring filters
    // them afterwards.
    log_info("Game", "early info");
    log_error("Game", "early error");
    log_error("Render", "early render error");
    // The filter list is split at commas, trimmed, matched without regard to case and ignores
    // empty items. Each item matches a whole subsystem name: "Render" drops "RENDER" but keeps
    // "Renderer".
    configure({ { "log.level", "warn" }, { "log.stdout", "false" }, { "log.filter_subsystems", "render , ENGINE ,, " } });
    log_error("RENDER", "ignored");
    log_error("Renderer", "kept");
    log_error("Engine", "ignored");
    log_warn("Game", "kept");
    std::vector<std::string> texts;
    for (const CapturedLog &l : log_drain()) {
        texts.push_back(l.subsystem + ": " + l.text);
    }
    // "early info" falls below warn, and "early render error" is dropped by the filter, even
    // though both were queued before the settings existed.
    std::vector<std::string> expect = { "Game: early error", "Renderer: kept", "Game: kept" };
    EXPECT_EQ(texts, expect);

    // The three texts are locked once configured.
    EXPECT_EQ(cvar_is_locked("log.filename"), 1);
    EXPECT_EQ(cvar_is_locked("log.level"), 1);
    EXPECT_EQ(cvar_is_locked("log.filter_subsystems"), 1);
    EXPECT_EQ(cvar_is_locked("log.stdout"), 0);
    // A locked cvar refuses a new value with 0.
    EXPECT_EQ(cvar_set_by_name("log.level", "spam"), 0);
}

TEST_F(LogTest, ProductionDefaults)
{
    ASSERT_EQ(game_metadata_register_cvars(), 1);
    // With the deployment value set, the defaults become level info and no stdout, so a debug line
    // is dropped without any log.* value being set.
    ASSERT_EQ(game_metadata_override("game_metadata.deployment", "1"), 1);
    configure({});
    EXPECT_STREQ(*(char **)cvar_find("log.level", nullptr, nullptr), "info");
    EXPECT_EQ(cvar_read_bool((int32_t *)cvar_find("log.stdout", nullptr, nullptr)), false);
    log_debug("Game", "dropped");
    log_info("Game", "kept");
    std::vector<CapturedLog> logs = log_drain();
    EXPECT_FALSE(log_contains(logs, LOG_DEBUG, "dropped"));
    EXPECT_TRUE(log_contains(logs, LOG_INFO, "kept"));
}

TEST_F(LogTest, FileNameComesFromTheGameIdAndStaysInsideLogs)
{
    std::string e_acute = "\xC3\xA9";
    std::string e_acutes;
    for (int i = 0; i < 100; i++) {
        e_acutes += e_acute;
    }
    // Each byte that could leave logs/ or break a line becomes '_'; the two bytes of "\xC2\x9B"
    // give two underscores. The name is cut so that it and ".log" fit in 128 bytes: 300 'g's keep
    // 124. "x" and 61 é's keep 122 bytes of é, because 123 would split one. 300 continuation bytes
    // leave nothing, so the default name is used.
    struct Case { std::string gameid; std::string file; } cases[] = {
        { "rocket", "logs/rocket.log" },
        { "../../evil:x\\y", "logs/.._.._evil_x_y.log" },
        { "..", "logs/__.log" },
        { "a\nb", "logs/a_b.log" },
        { "a\xC2\x9B" "b", "logs/a__b.log" },
        { "", "logs/hello-SDL.log" },
        // Cut to 128 bytes with the suffix, at a character's start.
        { std::string(300, 'g'), "logs/" + std::string(124, 'g') + ".log" },
        { "x" + e_acutes, "logs/x" + e_acutes.substr(0, 122) + ".log" },
        // Continuation bytes alone: the cut leaves nothing, which is no name.
        { std::string(300, '\x80'), "logs/hello-SDL.log" },
    };
    for (const Case &c : cases) {
        // Each case restarts logging and the cvars, so the new gameid is read by a fresh
        // configure.
        log_shutdown();
        cvar_shutdown();
        ASSERT_TRUE(log_init());
        ASSERT_EQ(game_metadata_register_cvars(), 1);
        ASSERT_EQ(game_metadata_override("game_metadata.gameid", c.gameid.c_str()), 1);
        configure({ { "log.stdout", "false" } });
        std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
        log_info("Game", "in %s", c.file.c_str());
        log_shutdown();
        EXPECT_NE(slurp(dir / c.file).find("in " + c.file + "\r\n"), std::string::npos) << c.file;
        // A name derived from the gameid never warns, even when it had to be changed.
        EXPECT_EQ(warnings, std::vector<std::string>{}) << c.file;
    }
}

TEST_F(LogTest, FileNameIsAPlainNameInsideLogsOrTheDefaultWithOneWarning)
{
    // A name from cvars.txt, user_cvars.txt or --set is opened for writing in the write
    // directory: a path there would truncate whatever it names (the packaging tool beside the
    // executable, the game's own code, a save).
    // file: where the log goes, NULL for a refused name (the default, with the warning that
    // shows the name escaped).
    // The engine's other files inside logs/ are not its to write over either (the console
    // history, the exceptions folder), and a name too long to open would leave no log at all.
    // file: where the log goes, "" for a refused name (the default, with the warning that shows
    // the name escaped).
    std::string longest = std::string(124, 'n') + ".log";
    // Accepted names are plain, end in ".log" and fit in 128 bytes; the longest is 124 + 4. A
    // path, a name without ".log" or with more after it, a longer name, a bare ".log", control
    // bytes or a backslash falls back to the default with one warning. The warning shows the name
    // escaped, and a no-break space is accepted.
    struct Case { std::string name; std::string file; std::string shown; } cases[] = {
        { "mine.log", "logs/mine.log", "" },
        { "two..dots.log", "logs/two..dots.log", "" },
        { longest, "logs/" + longest, "" },
        { "mine.txt", "", "mine.txt" },
        { "console_history.txt", "", "console_history.txt" },
        { "exceptions", "", "exceptions" },
        { "n" + longest, "", "n" + longest },
        { std::string(296, 'n') + ".log", "", std::string(296, 'n') + ".log" },
        { ".log", "", ".log" },
        { "mine.log.txt", "", "mine.log.txt" },
        { "a\nb.log", "", "a\\x0ab.log" },
        { "\x1b]0;title\x07.log", "", "\\x1b]0;title\\x07.log" },
        { "csi\xC2\x9B" "2J.log", "", "csi\\xc2\\x9b2J.log" },
        { "nbsp\xC2\xA0.log", "logs/nbsp\xC2\xA0.log", "" },
        { "/tessaroven-publish", "", "/tessaroven-publish" },
        { "/mygame/app/main.rb", "", "/mygame/app/main.rb" },
        { "out/mine.log", "", "out/mine.log" },
        { "..", "", ".." },
        { ".", "", "." },
        { "a\\b.log", "", "a\\\\b.log" },
        { "", "", "" },
    };
    const char *const kept[] = { "tessaroven-publish", "mygame/app/main.rb", "logs/console_history.txt",
                                 "logs/exceptions/current.txt" };
    for (const Case &c : cases) {
        log_shutdown();
        cvar_shutdown();
        // The directory is rebuilt for each case with files that no accepted or refused name may
        // overwrite.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "logs" / "exceptions");
        std::filesystem::create_directories(dir / "mygame" / "app");
        std::filesystem::create_directories(dir / "out");
        for (const char *keep : kept) {
            std::ofstream(dir / keep) << "keep me";
        }
        ASSERT_TRUE(log_init());
        configure({ { "log.filename", c.name.c_str() }, { "log.stdout", "false" } });
        std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
        log_info("Game", "here");
        log_shutdown();
        // An empty expected file means the default log under logs/.
        std::string file = c.file.empty() ? "logs/hello-SDL.log" : c.file;
        EXPECT_NE(slurp(dir / file).find("here\r\n"), std::string::npos) << c.name;
        for (const char *keep : kept) {
            EXPECT_EQ(slurp(dir / keep), "keep me") << c.name << " left " << keep;
        }
        // A name with a directory must not create that file, even inside a folder that exists.
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / "mine.log")) << c.name;
        std::vector<std::string> expect;
        if (c.file.empty()) {
            // Even an empty name gets this warning, shown as ''.
            expect = { "Cvar log.filename value '" + c.shown +
                       "' is not a file name inside logs/ ending in '.log', of at most 128 bytes. Defaulting to "
                       "'hello-SDL.log'." };
        }
        EXPECT_EQ(warnings, expect) << c.name;
    }
}

// A named pipe (or a link) where the log file goes is no log file: configuring says so at once
// and logging goes on without a file, where the open would wait for a reader for good (before
// any window, where the game folder is the write directory). The guard opens the pipe's other
// end should configuring still wait after 30 s, so a failure ends.
TEST_F(LogTest, APipeOrALinkWhereTheLogGoesIsRefusedWithoutWaiting)
{
    // The link points at this file, and it must still read "keep me" after every case.
    std::filesystem::path outside = dir / "outside.txt";
    std::ofstream(outside) << "keep me";
    struct Case { const char *name; bool pipe; } cases[] = { { "a named pipe", true }, { "a link", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log_shutdown();
        cvar_shutdown();
        std::filesystem::path log_path = dir / "logs" / "hello-SDL.log";
        std::filesystem::remove(log_path);
        if (c.pipe) {
            ASSERT_EQ(mkfifo(log_path.c_str(), 0644), 0);
        } else {
            std::filesystem::create_symlink(outside, log_path);
        }
        ASSERT_TRUE(log_init());
        std::atomic<bool> configured{ false }, guard_opened{ false };
        // The guard polls every 50 ms for up to 600 rounds, about 30 s. If configuring still
        // hasn't returned by then, it opens the pipe's read end without blocking, so a writer
        // waiting on the open can go on and the test fails instead of hanging.
        std::thread guard([&] {
            for (int i = 0; i < 600 && !configured; i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!configured && c.pipe) {
                guard_opened = true;
                int fd = open(log_path.c_str(), O_RDONLY | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                close(fd);
            }
        });
        configure({ { "log.stdout", "false" } });
        configured = true;
        guard.join();
        // The guard's open happens only when configuring waited on the pipe.
        EXPECT_FALSE(guard_opened) << "configuring waited on the pipe";
        std::vector<std::string> errors = log_texts(log_drain(), LOG_ERROR);
        // Both the pipe and the link are refused with the same two errors. Logging then goes on
        // without a file.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0].rfind("Failed to open logfile 'logs/hello-SDL.log' (", 0), 0u) << errors[0];
        EXPECT_EQ(errors[1], "Continuing on without log file, hoping this log info is going elsewhere, too.");
        log_info("Game", "still logging");
        EXPECT_TRUE(log_contains(log_drain(), LOG_INFO, "still logging"));
    }
    EXPECT_EQ(slurp(outside), "keep me");
}

TEST_F(LogTest, ALogFileThatCannotBeOpenedIsLoggedAndLoggingGoesOn)
{
    // With logs/ removed, opening the log file fails.
    ASSERT_TRUE(PHYSFS_delete("logs"));
    configure({ { "log.filename", "mine.log" }, { "log.stdout", "false" } });
    std::vector<CapturedLog> logs = log_drain();
    std::vector<std::string> errors = log_texts(logs, LOG_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Failed to open logfile 'logs/mine.log' (", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "Continuing on without log file, hoping this log info is going elsewhere, too.");
}

// A full disk, made with a file-size limit: writes past it come up short.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored, so writing past the limit comes up short instead of ending the
        // process. The destructor restores the saved limit and handler.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes, and the hard limit is kept so the destructor can restore
        // the old soft limit.
        struct rlimit limit = { bytes, saved_.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    struct rlimit saved_;
    void (*old_handler_)(int);
};

TEST_F(LogTest, ShortWriteClosesTheFileForGood)
{
    configure({ { "log.stdout", "false" } });
    log_drain();
    log_info("Game", "first");
    publish_now();
    {
        // The 23-byte first line fits under 64 bytes, but the line with 100 'x's does not, so its
        // write comes up short.
        FileSizeLimit limit(64);
        log_info("Game", "%s", std::string(100, 'x').c_str());
        publish_now();
    }
    std::vector<CapturedLog> logs = log_drain();
    // Exactly one error is expected for the failed write, and nothing after it reaches the file:
    // not "second" and not the shutdown line.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].text.rfind("Failed to write log file! Giving up on further logging to this file. (", 0), 0u)
        << logs[0].text;
    log_info("Game", "second");
    publish_now();
    log_shutdown();
    std::string text = slurp(dir / "logs" / "hello-SDL.log");
    EXPECT_EQ(text.rfind("- 000012 [Game] first\r\n", 0), 0u) << text;
    EXPECT_EQ(text.find("second"), std::string::npos) << text;
    EXPECT_LE(text.size(), 64u);
}

TEST_F(LogTest, ErrorPhysfsAppendsTheFileSystemsLastError)
{
    configure({ { "log.stdout", "false" } });
    log_drain();
    EXPECT_EQ(PHYSFS_openRead("missing.txt"), nullptr);
    log_error_physfs("can't read %s", "missing.txt");
    log_error_physfs("again");
    std::vector<std::string> errors = log_texts(log_drain(), LOG_ERROR);
    // The second call finds no error left and shows "(no error)".
    std::vector<std::string> expect = { "can't read missing.txt (not found)", "again (no error)" };
    EXPECT_EQ(errors, expect);
}

TEST_F(LogTest, RateLimitStopsAfterThirtyCallsEvenWhenFiltered)
{
    configure({ { "log.level", "info" }, { "log.stdout", "false" } });
    log_drain();
    uint32_t counter = 0; // a call site's static in the engine
    for (int i = 1; i <= 40; i++) {
        // The counter counts every call, including the debug ones the info level drops. Once it
        // reaches 30, only the single notice follows.
        log_ratelimited(&counter, "Render", i % 4 == 0 ? LOG_DEBUG : LOG_WARN, "call %d", i);
    }
    EXPECT_EQ(counter, 30u);
    std::vector<std::string> texts = log_texts(log_drain(), LOG_WARN);
    // Of calls 1 to 30, seven are debug (4, 8, …, 28), so 23 warnings get through, followed by the
    // notice. Calls 31 to 40 produce nothing.
    ASSERT_EQ(texts.size(), 23u + 1);
    EXPECT_EQ(texts[0], "call 1");
    EXPECT_EQ(texts[22], "call 30");
    EXPECT_EQ(texts[23], "(Too many logs entries like this, not logging it again.)");
}

TEST_F(LogTest, FinishConfiguresWithoutAFileBeforeTheFileSystem)
{
    // Without the file system, log_finish configures with no file. The queued line and the
    // shutdown line still reach stdout.
    PHYSFS_deinit();
    cvar_set_by_name("log.stdout_color", "false");
    log_info("Engine", "before failure");
    log_finish();
    std::string text = stdout_text();
    EXPECT_NE(text.find("- 000012 [Engine] before failure\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Logging shutting down\n"), std::string::npos);
    // The fixture's TearDown needs PhysFS initialised again.
    ASSERT_TRUE(PHYSFS_init(nullptr)); // for the fixture's tear-down
}

TEST_F(LogTest, PublishFallsBackToTheCallingThreadWithoutAJanitor)
{
    configure({ { "log.stdout", "false" } });
    log_drain();
    log_info("Game", "batch");
    // When the janitor refuses the job, the batch is written on the calling thread and an error
    // says so. The line still reaches the file.
    log_publish(log_take_pending()); // no janitor_init: the submission is refused
    std::vector<CapturedLog> logs = log_drain();
    EXPECT_TRUE(log_contains(logs, LOG_ERROR,
                             "Failed to start janitor job to publish logs, have to do it immediately on the "
                             "simulation thread..."));
    log_shutdown();
    EXPECT_NE(slurp(dir / "logs" / "hello-SDL.log").find("[Game] batch\r\n"), std::string::npos);
}

static std::atomic<uint32_t> stress_ms;
static uint32_t stress_clock()
{
    // Each entry advances the clock by 1000 ms, so each line's seconds are unique and increase in
    // the order the entries were queued.
    return (stress_ms += 1000); // one second per entry: each line's time shows its order
}

TEST_F(LogTest, BatchesFromManyProducersAreWrittenInOrderByOneWorker)
{
    // Eight CPUs give four workers. The CPU count is then reset so later janitor_init calls use
    // the machine's own count.
    janitor_set_cpu_count(8);
    ASSERT_TRUE(janitor_init());
    janitor_set_cpu_count(0);
    ASSERT_EQ(janitor_thread_count(), 4);
    log_drain(); // the start-up lines
    stress_ms = 0;
    log_set_clock(stress_clock);
    configure({ { "log.stdout", "false" } });

    constexpr int PRODUCERS = 8, LINES = 500;
    std::atomic<int> running = PRODUCERS;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; p++) {
        producers.emplace_back([p, &running] {
            for (int n = 0; n < LINES; n++) {
                log_info("P", "%d %d", p, n);
            }
            running--;
        });
    }
    // Batches are handed over while the producers are still logging, so many batches from
    // interleaved threads are in flight.
    while (running > 0) {
        log_publish(log_take_pending()); // the simulation thread's once-per-tick hand-over
        SDL_Delay(1);
    }
    for (std::thread &t : producers) {
        t.join();
    }
    log_publish(log_take_pending());
    // Logged after the last hand-over, so shutdown itself has to write this pending line.
    log_info("Engine", "pending at shutdown");
    janitor_shutdown(); // the worker writes every batch queued for it before it ends
    log_shutdown();

    std::istringstream file(slurp(dir / "logs" / "hello-SDL.log"));
    std::string line, last;
    long previous = -1;
    int count = 0;
    std::vector<int> next(PRODUCERS, 0);
    while (std::getline(file, line)) {
        // getline splits at '\n', so every line written with CRLF keeps its '\r'.
        ASSERT_EQ(line.back(), '\r');
        // The seconds start after the level character and a space. They must rise strictly, line
        // by line, across every batch.
        long seconds = std::stol(line.substr(2, line.find(' ', 2) - 2));
        ASSERT_GT(seconds, previous) << line;
        previous = seconds;
        int p, n;
        if (sscanf(line.c_str(), "- %*u [P] %d %d", &p, &n) == 2) {
            // Each producer's numbers must appear as 0, 1, 2, … with none lost or reordered.
            ASSERT_EQ(n, next[p]++) << line;
            count++;
        }
        last = line;
    }
    EXPECT_EQ(count, PRODUCERS * LINES);
    // The shutdown line comes after every batch. The substring starting at '[' still holds the
    // '\r'.
    EXPECT_EQ(last.substr(last.find('[')), "[Engine] Logging shutting down\r");
}
