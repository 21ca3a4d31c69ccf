// Game metadata: the 19 locked cvars, loading metadata/game_metadata.txt and the package id.
#include <SDL.h>

#include <string>
#include <vector>

#include "base/metadata.h"
#include "unit/log_capture.h"
#include "unit/vfs_fixture.h"

// Each test gets a fresh fixture folder with logging started and the metadata cvars registered.
// The log is drained after registration, so every check sees only what the test itself caused.
class MetadataTest : public VfsTest
{
protected:
    static constexpr const char *PATH = "metadata/game_metadata.txt";

    void SetUp() override
    {
        VfsTest::SetUp();
        ASSERT_TRUE(log_init());
        // Registration returns 1 on success. Anything it logged is thrown away on the next line,
        // so it cannot leak into a test's log checks.
        ASSERT_EQ(game_metadata_register_cvars(), 1);
        log_drain();
    }
    void TearDown() override
    {
        log_shutdown();
        // The cvars are shut down with the log, so the next test's SetUp registers the table from
        // scratch.
        cvar_shutdown();
        VfsTest::TearDown();
    }

    // Looks up `game_metadata.<key>` and reads it as a string cvar through the storage pointer
    // that cvar_find returns. An unknown key or a null string comes back as "<null>", so the
    // comparison fails instead of crashing.
    static std::string text(const char *key)
    {
        char **value = (char **)cvar_find((std::string("game_metadata.") + key).c_str(), nullptr, nullptr);
        return value && *value ? *value : "<null>";
    }

    // Loading writes the cvars, so tests call this after each load to prove that every row of the
    // table ends up locked again.
    static void expect_all_locked()
    {
        for (const GameMetadataCvar &row : GAME_METADATA_CVARS) {
            EXPECT_EQ(cvar_is_locked(row.name), 1) << row.name;
        }
    }
};

TEST_F(MetadataTest, RegistersTheTableLockedWithItsDefaults)
{
    ASSERT_EQ(GAME_METADATA_CVAR_COUNT, 19);
    for (const GameMetadataCvar &row : GAME_METADATA_CVARS) {
        CvarType type;
        const char *desc;
        // The storage address, type and description that the registry reports must be the same
        // ones the table row declares.
        EXPECT_EQ(cvar_find(row.name, &type, &desc), row.storage) << row.name;
        EXPECT_EQ(type, row.type) << row.name;
        EXPECT_STREQ(desc, row.description);
    }
    expect_all_locked();
    EXPECT_STREQ(game_metadata.devid, GAME_METADATA_DEFAULT_DEVID);
    EXPECT_STREQ(game_metadata.devtitle, GAME_METADATA_DEFAULT_DEVTITLE);
    EXPECT_STREQ(game_metadata.gameid, "hello-SDL");
    EXPECT_STREQ(game_metadata.icon, "metadata/icon.png");
    EXPECT_STREQ(game_metadata.orientation, "landscape");
    // The package id is empty until a load derives it or a file supplies it.
    EXPECT_STREQ(game_metadata.packageid, "");
    EXPECT_EQ(cvar_read_int(&game_metadata.allscreen_max_scale), 100);
    EXPECT_FALSE(cvar_read_bool(&game_metadata.deployment));

    // A locked cvar refuses the set, returns 0 and logs an error naming the cvar and the refused
    // value.
    EXPECT_EQ(cvar_set_by_name("game_metadata.gameid", "x"), 0);
    EXPECT_TRUE(log_contains(log_drain(), LOG_ERROR, "Refusing to set locked cvar 'game_metadata.gameid' to 'x'"));

    // Start-up's markers go through the override, which leaves the cvar locked again.
    EXPECT_EQ(game_metadata_override("game_metadata.deployment", "1"), 1);
    EXPECT_TRUE(cvar_read_bool(&game_metadata.deployment));
    EXPECT_EQ(cvar_is_locked("game_metadata.deployment"), 1);
    // The override accepts only names from the metadata table, so a cvar from another subsystem
    // returns 0.
    EXPECT_EQ(game_metadata_override("log.level", "spam"), 0);
}

TEST_F(MetadataTest, NoFileKeepsTheDefaultsSilently)
{
    // A missing file returns 0 but logs nothing, and every field keeps its default.
    EXPECT_EQ(game_metadata_load(PATH), 0);
    EXPECT_TRUE(log_drain().empty());
    EXPECT_EQ(text("gameid"), "hello-SDL");
    EXPECT_EQ(text("packageid"), "");
    expect_all_locked();
}

TEST_F(MetadataTest, OnlyGameidLogsTheMissingFieldsAndDerivesThePackageId)
{
    // Only gameid is given, so the load returns 0 with the single required-fields error. The other
    // fields keep their defaults, and the package id is built as "org." + devid + "." + gameid.
    put(PATH, "gameid=rocket\n");
    EXPECT_EQ(game_metadata_load(PATH), 0);
    std::vector<CapturedLog> logs = log_drain();
    EXPECT_EQ(log_texts(logs, LOG_ERROR), std::vector<std::string>{ "Metadata file does not have all required fields!" });
    EXPECT_TRUE(log_texts(logs, LOG_WARN).empty());
    EXPECT_EQ(text("gameid"), "rocket");
    EXPECT_EQ(text("devid"), GAME_METADATA_DEFAULT_DEVID);
    EXPECT_EQ(text("version"), "1.0");
    EXPECT_EQ(text("packageid"), std::string("org.") + GAME_METADATA_DEFAULT_DEVID + ".rocket");
    expect_all_locked();
}

TEST_F(MetadataTest, FullFileWithMixedCaseKeysUnknownKeysAndComments)
{
    // Keys match whatever their case, spaces around '=' are trimmed, CRLF endings are accepted,
    // and '#' lines and blank lines are skipped. "not a pair", the fourteenth line, has no '=' and
    // draws the invalid-line warning. deployment, remote_hotload and Foo are not file keys, so
    // only the first is named, with a count of the other two.
    put(PATH, "# my game\r\n"
              "\r\n"
              "DevID = acme\r\n"
              "DEVTITLE = Acme Games Inc\r\n"
              "gameid = rocket\r\n"
              "GameTitle = Rocket Run\r\n"
              "version = 2.1\r\n"
              "deployment = true\r\n"
              "remote_hotload = true\r\n"
              "Foo = bar\r\n"
              "hd = true\r\n"
              "allscreen_max_scale = 150\r\n"
              "orientation = Portrait\r\n"
              "not a pair\r\n"
              "gameid = rocket2\r\n");
    // The load returns 1 once devid, devtitle, gameid, gametitle and version are all present, the
    // same five fields the later files supply.
    EXPECT_EQ(game_metadata_load(PATH), 1);
    std::vector<CapturedLog> logs = log_drain();
    // One warning per kind: the first of it, and how many more.
    std::vector<std::string> warnings = {
        "Invalid metadata on line 14, ignored",
        "Unknown game metadata key 'deployment', ignoring (and 2 more like it)",
    };
    EXPECT_EQ(log_texts(logs, LOG_WARN), warnings);
    EXPECT_TRUE(log_texts(logs, LOG_ERROR).empty());

    EXPECT_EQ(text("devid"), "acme");
    EXPECT_EQ(text("devtitle"), "Acme Games Inc");
    EXPECT_EQ(text("gameid"), "rocket2"); // a key given twice keeps its last value
    EXPECT_EQ(text("gametitle"), "Rocket Run");
    EXPECT_EQ(text("orientation"), "Portrait");
    // The package id is derived from the last gameid: "org." + "acme" + "." + "rocket2".
    EXPECT_EQ(text("packageid"), "org.acme.rocket2");
    EXPECT_TRUE(cvar_read_bool(&game_metadata.hd));
    EXPECT_EQ(cvar_read_int(&game_metadata.allscreen_max_scale), 150);
    // deployment stays false although the file says true, because the file cannot set it; only the
    // override can.
    EXPECT_FALSE(cvar_read_bool(&game_metadata.deployment));
    EXPECT_FALSE(cvar_read_bool(&game_metadata.remote_hotload));
    expect_all_locked();

    // After a load the fields are locked again, so a set is refused and version still reads 2.1.
    EXPECT_EQ(cvar_set_by_name("game_metadata.version", "9"), 0);
    EXPECT_EQ(text("version"), "2.1");
    EXPECT_TRUE(log_contains(log_drain(), LOG_ERROR, "Refusing to set locked cvar 'game_metadata.version' to '9'"));

    // Loading again starts from the defaults, not from the previous file.
    put(PATH, "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\npackageid = com.example.given\n");
    // hd and allscreen_max_scale return to their defaults because this file omits them. A
    // packageid given in the file is used as written rather than derived.
    EXPECT_EQ(game_metadata_load(PATH), 1);
    EXPECT_FALSE(cvar_read_bool(&game_metadata.hd));
    EXPECT_EQ(cvar_read_int(&game_metadata.allscreen_max_scale), 100);
    EXPECT_EQ(text("packageid"), "com.example.given");
    expect_all_locked();
}

TEST_F(MetadataTest, EmptyFileLogsTheRequiredFieldsErrorOnce)
{
    put(PATH, "");
    EXPECT_EQ(game_metadata_load(PATH), 0);
    std::vector<CapturedLog> logs = log_drain();
    // An empty file yields exactly one log entry, filed under the "Engine" subsystem.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, LOG_ERROR);
    EXPECT_EQ(logs[0].subsystem, "Engine");
    EXPECT_EQ(logs[0].text, "Metadata file does not have all required fields!");
    // With nothing read, the derived id uses the default devid and the default gameid "hello-SDL".
    EXPECT_EQ(text("packageid"), std::string("org.") + GAME_METADATA_DEFAULT_DEVID + ".hello-SDL");
}

TEST_F(MetadataTest, FieldsNamingAFileOrFolderStayInsideTheGameFolder)
{
    // icon, readme and sprites_directory are read through the search path: a value that leads
    // out of it is refused and the field keeps what it had; empty means none.
    struct Case { const char *line; const char *key; const char *value; bool kept; } cases[] = {
        { "icon = art/icon.png", "icon", "art/icon.png", true },
        { "icon =", "icon", "", true },
        { "readme = docs/README.txt", "readme", "docs/README.txt", true },
        { "sprites_directory = art/sprites", "sprites_directory", "art/sprites", true },
        { "icon = /etc/passwd", "icon", "metadata/icon.png", false },
        { "icon = ../../secret.png", "icon", "metadata/icon.png", false },
        { "readme = docs\\..\\x", "readme", "", false },
        { "sprites_directory = sprites/../..", "sprites_directory", "sprites", false },
    };
    for (const Case &c : cases) {
        put(PATH, std::string("devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\n") + c.line + "\n");
        EXPECT_EQ(game_metadata_load(PATH), 1) << c.line;
        EXPECT_EQ(text(c.key), c.value) << c.line;
        std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
        if (c.kept) {
            EXPECT_TRUE(warnings.empty()) << c.line;
        } else {
            // Rebuilds the expected warning text. The value is everything after "= ", and each
            // backslash is doubled because the warning shows backslashes escaped.
            std::string value = std::string(c.line).substr(std::string(c.line).find("= ") + 2);
            std::string shown;
            for (char ch : value) {
                shown += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            }
            EXPECT_EQ(warnings, std::vector<std::string>{ std::string("Game metadata ") + c.key + " '" + shown +
                                                          "' on line 6 is not a path inside the game folder, ignoring" })
                << c.line;
        }
    }

    // Many such lines are one warning, with the count.
    std::string many = "devid=a\ndevtitle=b\ngameid=c\ngametitle=d\nversion=e\n";
    // 500 refused icon paths produce one warning naming the first, /x0.png, plus 499 more. The
    // icon keeps its default.
    for (int i = 0; i < 500; i++) {
        many += "icon = /x" + std::to_string(i) + ".png\n";
    }
    put(PATH, many);
    EXPECT_EQ(game_metadata_load(PATH), 1);
    EXPECT_EQ(log_texts(log_drain(), LOG_WARN),
              std::vector<std::string>{ "Game metadata icon '/x0.png' on line 6 is not a path inside the game folder, "
                                        "ignoring (and 499 more like it)" });
    EXPECT_EQ(text("icon"), "metadata/icon.png");
}
