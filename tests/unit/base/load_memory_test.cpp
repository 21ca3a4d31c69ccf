// The memory of the game's files: a failure named once, not looked for again until its time,
// forgotten when the file changes, and a bound that keeps what was used lately.
#include <SDL.h>

#include <string>

#include "base/load_memory.h"
#include "base/lru.h"
#include "unit/log_capture.h"
#include "unit/vfs_fixture.h"

static uint64_t test_now;
static uint64_t test_clock()
{
    return test_now;
}

class LoadMemoryTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        test_now = 100000;
        load_memory_set_clock(test_clock);
    }
    void TearDown() override
    {
        load_memory_set_capacity(0);
        load_memory_set_clock(nullptr);
        VfsTest::TearDown();
    }

    // What the gate says of path, remembered as a failure when it is one; true when that is news.
    bool remember_gate(const char *path, GameFileKind kind = GAME_FILE_IMAGE)
    {
        GameFileInfo info;
        GameFileStatus status = game_file_check(path, kind, &info);
        return load_memory_remember_status(kind, &info, status);
    }
};

TEST_F(LoadMemoryTest, AMissingFileIsNamedOnceAndLookedForAgainOnlyOnceASecond)
{
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "sprites/a.png").fact, LOAD_FACT_NONE);
    EXPECT_TRUE(remember_gate("sprites/a.png"));
    EXPECT_FALSE(remember_gate("sprites/a.png")) << "named once";
    // Every spelling of the path is the same file.
    for (const char *spelling : { "sprites/a.png", "sprites//a.png", "/sprites/a.png" }) {
        EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, spelling).fact, LOAD_FACT_MISSING) << spelling;
    }
    EXPECT_FALSE(remember_gate("//sprites/a.png"));
    // Another kind of the same path is its own.
    EXPECT_EQ(load_memory_recall(GAME_FILE_FONT, "sprites/a.png").fact, LOAD_FACT_NONE);

    put("sprites/a.png", "now here");
    test_now += LOAD_MEMORY_RECHECK_MS - 1;
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "sprites/a.png").fact, LOAD_FACT_MISSING) << "not looked at yet";
    test_now += 1;
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "sprites/a.png").fact, LOAD_FACT_NONE) << "it appeared";
    EXPECT_EQ(load_memory_count(), 0);
}

TEST_F(LoadMemoryTest, ARefusalStandsWhileTheFileIsAsItWasAndEndsWhenItChanges)
{
    put("sounds/bad.ogg", "not a sound");
    GameFileInfo info;
    ASSERT_EQ(game_file_check("sounds/bad.ogg", GAME_FILE_SOUND, &info), GAME_FILE_OK);
    EXPECT_TRUE(load_memory_remember(GAME_FILE_SOUND, &info, LOAD_FACT_REFUSED));
    EXPECT_FALSE(load_memory_remember(GAME_FILE_SOUND, &info, LOAD_FACT_REFUSED));
    for (int i = 0; i < 3; i++) {
        test_now += LOAD_MEMORY_RECHECK_MS;
        EXPECT_EQ(load_memory_recall(GAME_FILE_SOUND, "sounds/bad.ogg").fact, LOAD_FACT_REFUSED) << "still as it was";
    }
    put("sounds/bad.ogg", "a longer file now, not the same");
    EXPECT_EQ(load_memory_recall(GAME_FILE_SOUND, "sounds/bad.ogg").fact, LOAD_FACT_REFUSED) << "not looked at yet";
    test_now += LOAD_MEMORY_RECHECK_MS;
    EXPECT_EQ(load_memory_recall(GAME_FILE_SOUND, "sounds/bad.ogg").fact, LOAD_FACT_NONE);

    // A header's size is remembered the same way, and a reset forgets it at once.
    ASSERT_EQ(game_file_check("sounds/bad.ogg", GAME_FILE_IMAGE, &info), GAME_FILE_OK);
    load_memory_note_size(GAME_FILE_IMAGE, &info, LOAD_FACT_SIZE, 64, 32);
    LoadRecall recall = load_memory_recall(GAME_FILE_IMAGE, "sounds//bad.ogg");
    EXPECT_EQ(recall.fact, LOAD_FACT_SIZE);
    EXPECT_EQ(recall.width, 64);
    EXPECT_EQ(recall.height, 32);
    load_memory_forget("/sounds/bad.ogg");
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "sounds/bad.ogg").fact, LOAD_FACT_NONE);
}

TEST_F(LoadMemoryTest, OneUsesOwnRefusalIsNamedOnceForEachVersionOfTheFile)
{
    // A size past one use's own limit (load_image's pixels) leaves the file's size remembered for
    // the uses that take it; the refusal is named once for the version the memory holds.
    put("sprites/wide.png", "a picture");
    GameFileInfo info;
    ASSERT_EQ(game_file_check("sprites/wide.png", GAME_FILE_IMAGE, &info), GAME_FILE_OK);
    EXPECT_FALSE(load_memory_mark(GAME_FILE_IMAGE, &info, 1)) << "nothing of it remembered";
    load_memory_note_size(GAME_FILE_IMAGE, &info, LOAD_FACT_SIZE, 9000, 10);
    EXPECT_TRUE(load_memory_mark(GAME_FILE_IMAGE, &info, 1));
    EXPECT_FALSE(load_memory_mark(GAME_FILE_IMAGE, &info, 1)) << "named once";
    EXPECT_TRUE(load_memory_mark(GAME_FILE_IMAGE, &info, 2)) << "another use's own refusal";
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "sprites/wide.png").fact, LOAD_FACT_SIZE) << "the size stands";
    put("sprites/wide.png", "a picture of another size");
    ASSERT_EQ(game_file_check("sprites/wide.png", GAME_FILE_IMAGE, &info), GAME_FILE_OK);
    EXPECT_FALSE(load_memory_mark(GAME_FILE_IMAGE, &info, 1)) << "the version remembered is not this one";
    load_memory_note_size(GAME_FILE_IMAGE, &info, LOAD_FACT_SIZE, 9000, 20);
    EXPECT_TRUE(load_memory_mark(GAME_FILE_IMAGE, &info, 1)) << "a new version is named again";
}

TEST_F(LoadMemoryTest, MoreFailingPathsThanItHoldsKeepThoseUsedLately)
{
    // A game drawing more missing paths in a cycle than the memory holds: the paths it holds stay
    // (they are all used in every cycle), so each cycle asks the file system only of the paths
    // past them, not of every one, as forgetting them in turn would.
    const int slots = 100, paths = 150;
    load_memory_set_capacity(slots);
    auto name = [](int i) { return "sprites/missing" + std::to_string(i) + ".png"; };
    int looked = 0;
    for (int cycle = 0; cycle < 5; cycle++) {
        int misses = 0;
        for (int i = 0; i < paths; i++) {
            if (load_memory_recall(GAME_FILE_IMAGE, name(i).c_str()).fact == LOAD_FACT_NONE) {
                misses++;
                remember_gate(name(i).c_str());
            }
        }
        test_now += 16; // a frame
        looked += misses;
        EXPECT_EQ(misses, cycle == 0 ? paths : paths - slots) << "cycle " << cycle;
    }
    EXPECT_EQ(load_memory_count(), slots);
    // Once the game stops drawing them, new paths take their places.
    test_now += LOAD_MEMORY_SPARE_MS;
    for (int i = 0; i < slots; i++) {
        remember_gate(("sprites/other" + std::to_string(i) + ".png").c_str());
    }
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "sprites/other0.png").fact, LOAD_FACT_MISSING);
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, name(0).c_str()).fact, LOAD_FACT_NONE);
    EXPECT_GT(looked, 0);
}

TEST_F(LoadMemoryTest, APathTheGateRefusesIsKnownWithoutALook)
{
    std::string long_path(100 * 1024, 'a');
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, long_path.c_str()).fact, LOAD_FACT_BAD_PATH);
    EXPECT_EQ(load_memory_recall(GAME_FILE_IMAGE, "a/../b.png").fact, LOAD_FACT_BAD_PATH);
    EXPECT_EQ(load_memory_count(), 0);
    // Such a path is named once, kept by its own text: a longer one that starts alike is another.
    std::string longer = long_path + "a";
    for (int pass = 0; pass < 3; pass++) {
        EXPECT_EQ(load_memory_remember_bad_path(GAME_FILE_IMAGE, long_path.c_str()), pass == 0);
        EXPECT_EQ(load_memory_remember_bad_path(GAME_FILE_IMAGE, longer.c_str()), pass == 0);
        EXPECT_EQ(load_memory_remember_bad_path(GAME_FILE_IMAGE, "a/../b.png"), pass == 0);
        EXPECT_EQ(load_memory_remember_bad_path(GAME_FILE_FONT, "a/../b.png"), pass == 0);
    }
    EXPECT_EQ(load_memory_count(), 4);
}

TEST_F(LoadMemoryTest, FailuresAreNamedWhateverWasLoggedBeforeUpToTheRunsBound)
{
    ASSERT_TRUE(log_init());
    log_drain();
    for (int i = 0; i < LOAD_MEMORY_MAX_LOGGED + 5; i++) {
        load_memory_log("Render", "Image 'x%d.png' not found", i);
    }
    std::vector<std::string> warnings = log_texts(log_drain(), LOG_WARN);
    ASSERT_EQ(warnings.size(), (size_t)LOAD_MEMORY_MAX_LOGGED + 1);
    EXPECT_EQ(warnings.front(), "Image 'x0.png' not found");
    EXPECT_EQ(warnings[LOAD_MEMORY_MAX_LOGGED - 1], "Image 'x9999.png' not found");
    EXPECT_NE(warnings.back().find("no more are named in this run"), std::string::npos);
}

TEST(Lru, UsesMoveARecordFirstAndTheOldestIsSparedWhenUsedLately)
{
    struct Rec
    {
        int id;
        LruLink lru;
    } recs[3] = { { 0, {} }, { 1, {} }, { 2, {} } };
    LruList list = {};
    for (Rec &r : recs) {
        lru_touch(&list, &r.lru, 10 + (uint64_t)r.id);
    }
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(LRU_RECORD(lru_oldest_before(&list, 100), Rec, lru)->id, 0);
    lru_touch(&list, &recs[0].lru, 20);
    EXPECT_EQ(LRU_RECORD(lru_oldest_before(&list, 100), Rec, lru)->id, 1);
    EXPECT_EQ(lru_oldest_before(&list, 11), nullptr) << "record 1 was used at 11";
    lru_remove(&list, &recs[1].lru);
    lru_remove(&list, &recs[1].lru);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(LRU_RECORD(lru_oldest_before(&list, 100), Rec, lru)->id, 2);
    lru_remove(&list, &recs[2].lru);
    lru_remove(&list, &recs[0].lru);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.newest, nullptr);
    EXPECT_EQ(list.oldest, nullptr);
}
