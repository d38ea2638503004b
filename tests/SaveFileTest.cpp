/*
 * Tests the save-file format: the checksum, the writer's exact bytes, the round trip through the
 * reader, refusal of damaged files, the info-only reader, and the game-header helpers. Test files
 * are built by hand from little-endian words and length-prefixed strings, in the order magic,
 * version, game name, save name, notes, data, checksum, so any one field can be broken. The
 * fixture's ScriptedPrompt records every message the readers and writer show, so tests can count
 * them and compare their text and icon.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Little-endian, lowest byte first: 0x000F0000 becomes 00 00 0F 00.
std::string Word(uint32_t v) {
    std::string w(4, '\0');
    for (int i = 0; i < 4; ++i) {
        w[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return w;
}

// A length word, then the bytes: "abc" becomes 03 00 00 00 61 62 63.
std::string Str(const std::string& s) {
    return Word(static_cast<uint32_t>(s.size())) + s;
}

// The bytes of a save file built field by field, so tests can break any one of them.
std::string SaveBytes(uint32_t version, const std::string& game, const std::string& save,
                      const std::string& notes, const std::string& data, uint32_t checksum) {
    return Str("QuarnibusSave") + Word(version) + Str(game) + Str(save) + Str(notes) + Str(data) +
           Word(checksum);
}

std::string SampleData() {
    std::string data = "POKEMON EMERBPEE0100";  // the 20 header bytes
    for (int i = 0; i < 300; ++i) {
        data.push_back(static_cast<char>(i * 7));
    }
    return data;
}

class SaveFileTest : public ::testing::Test {
  protected:
    TempDir dir_;
    ScriptedPrompt prompt_;
};

TEST(SaveChecksumTest, KnownValues) {
    // Trace of "abc": 0x61 shifted by 0 gives 0x61, adding 0x62 << 1 gives 0x125, and 293 % 24 =
    // 5, so adding 0x63 << 5 = 0xC60 gives 0xD85.
    EXPECT_EQ(SaveChecksum("abc"), 0x00000D85u);
    EXPECT_EQ(SaveChecksum(""), 0u);
    EXPECT_EQ(SaveChecksum("a"), 0x61u);
    // s = 0x61, then 0x62 << (0x61 % 24 = 1) = 0xC4: 0x125.
    EXPECT_EQ(SaveChecksum("ab"), 0x125u);
    // Wraps modulo 2^32 without trouble on long blocks of 0xFF.
    std::string ones(100000, '\xFF');
    // The expected value uses the same rule on a uint32_t, which wraps modulo 2^32; a shift below
    // 24 keeps each byte inside the 32 bits.
    uint32_t expected = 0;
    for (unsigned char b : ones) {
        expected += static_cast<uint32_t>(b) << (expected % 24);
    }
    EXPECT_EQ(SaveChecksum(ones), expected);
}

TEST_F(SaveFileTest, WriterProducesTheExactLayoutAndReaderGivesItBack) {
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = "Golden Sun";
    record.saveName = "Save\xE9 1";  // Windows-1252 bytes stay as they are
    record.notes = "before the boss";
    std::string data = SampleData();
    record.data.assign(data.begin(), data.end());
    record.dataLength = 5;     // the writer trusts the block, not a stale count
    record.checksum = 0xDEAD;  // and computes the checksum itself
    std::string path = dir_.File("a.qbs");
    ASSERT_TRUE(WriteSaveFile(path, record));

    // The writer updates the record in place: it sets the magic, stores the checksum it computed,
    // and sets dataLength to the data's size.
    uint32_t sum = SaveChecksum(data);
    EXPECT_EQ(record.magic, "QuarnibusSave");
    EXPECT_EQ(record.checksum, sum);
    EXPECT_EQ(record.dataLength, data.size());
    EXPECT_EQ(ReadFileOrEmpty(path),
              SaveBytes(0x000F0000, "Golden Sun", "Save\xE9 1", "before the boss", data, sum));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1)
        << "no temporary file is left beside the save";

    SaveRecord back;
    ASSERT_TRUE(ReadSaveFile(path, back));
    EXPECT_EQ(back.magic, "QuarnibusSave");
    EXPECT_EQ(back.version, 0x000F0000u);
    EXPECT_EQ(back.gameName, record.gameName);
    EXPECT_EQ(back.saveName, record.saveName);
    EXPECT_EQ(back.notes, record.notes);
    EXPECT_EQ(back.dataLength, data.size());
    EXPECT_EQ(back.data, record.data);
    EXPECT_EQ(back.checksum, sum);
    // Neither a successful write nor a successful read shows any message.
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(SaveFileTest, EmptyNamesWriteThreeZeroWords) {
    SaveRecord record;
    record.version = 0x000F0000;
    std::string path = dir_.File("empty.qbs");
    ASSERT_TRUE(WriteSaveFile(path, record));
    // Besides the three empty names, the empty data gives a zero length word and a checksum of 0,
    // because SaveChecksum("") is 0, which makes five zero words in all.
    EXPECT_EQ(ReadFileOrEmpty(path), Str("QuarnibusSave") + Word(0x000F0000) + Word(0) + Word(0) +
                                         Word(0) + Word(0) + Word(0));
}

TEST_F(SaveFileTest, AlteredDataIsStillReadAndRewrittenWithItsOwnChecksum) {
    std::string path = dir_.File("altered.qbs");
    // The stored checksum 0x12345678 does not match "xyz"; the reader still accepts the file and
    // keeps it, and the rewrite puts the computed value in its place.
    WriteFileOrFail(path, SaveBytes(0x000F0001, "G", "S", "", "xyz", 0x12345678));
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(path, record));
    EXPECT_EQ(record.checksum, 0x12345678u);
    EXPECT_EQ(record.version, 0x000F0001u) << "the old-format bit is accepted and kept";
    ASSERT_TRUE(WriteSaveFile(path, record));
    EXPECT_EQ(ReadFileOrEmpty(path),
              SaveBytes(0x000F0001, "G", "S", "", "xyz", SaveChecksum("xyz")));
}

TEST_F(SaveFileTest, BytesAfterTheChecksumAreIgnored) {
    std::string path = dir_.File("tail.qbs");
    // Five bytes after the checksum are ignored by both readers.
    WriteFileOrFail(path, SaveBytes(0x000F0000, "G", "S", "n", "data", 7) + "extra");
    SaveRecord full;
    SaveRecord info;
    EXPECT_TRUE(ReadSaveFile(path, full));
    EXPECT_TRUE(ReadSaveFileInfo(path, info));
    EXPECT_EQ(full.checksum, 7u);
    EXPECT_EQ(info.checksum, 7u);
}

// Every refused file: the message, and a record left reset, from both readers.
TEST_F(SaveFileTest, CorruptFilesAreRefusedWithTheirMessage) {
    // good carries checksum 1, which is wrong on purpose, because a mismatched checksum alone is
    // not refused; its first 17 bytes are the magic's length word and 13 letters, and its first 21
    // bytes include the version too, which is what the substr cases cut off.
    const std::string good = SaveBytes(0x000F0000, "Game", "Save", "Notes", "0123456789", 1);
    const std::string head = Str("QuarnibusSave") + Word(0x000F0000);
    struct Case {
        const char* name;
        std::string bytes;
        // A string id; the shown message must equal LoadString of it.
        int message;
    } cases[] = {
        {"empty file", "", 258},
        {"three bytes", std::string("\x0d\x00\x00", 3), 258},
        {"magic length 16, nothing else", Word(16), 258},
        {"magic length 16 with a valid rest", Word(16) + good.substr(4), 258},
        {"magic length huge", Word(0xFFFFFFFF) + good, 258},
        {"ends inside the magic", Word(13) + "Quarn", 258},
        {"magic one letter off", Str("QuarnibusSavf") + Word(0x000F0000), 258},
        {"magic in other case", Str("quarnibussave") + good.substr(17), 258},
        {"magic too short", Str("QuarnibusSav") + good.substr(17), 258},
        {"no version", Str("QuarnibusSave"), 258},
        {"version of another family", Str("QuarnibusSave") + Word(0x00100000) + good.substr(21),
         353},
        {"version 0", Str("QuarnibusSave") + Word(0), 353},
        {"no game name length", head, 258},
        {"game name length past the end", head + Word(0xFFFFFFFF) + "Game", 258},
        {"save name cut short", head + Str("Game") + Word(100) + "Sa", 258},
        {"notes length past the end", head + Str("G") + Str("S") + Word(0x7FFFFFFF), 258},
        {"no data length", head + Str("G") + Str("S") + Str("N"), 258},
        {"data length past the end", head + Str("G") + Str("S") + Str("N") + Word(1000) + "abc",
         258},
        {"data length 4 GiB", head + Str("G") + Str("S") + Str("N") + Word(0xFFFFFFFF), 258},
        {"no checksum", good.substr(0, good.size() - 4), 258},
        {"half a checksum", good.substr(0, good.size() - 2), 258},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.File("bad.qbs");
        WriteFileOrFail(path, c.bytes);
        for (bool full : {true, false}) {
            prompt_.Clear();
            SaveRecord record;
            // The record is filled beforehand, which proves that a refusal resets it and does not
            // just leave it untouched.
            record.gameName = "left over";
            record.data.assign(4, 1);
            bool read = full ? ReadSaveFile(path, record) : ReadSaveFileInfo(path, record);
            EXPECT_FALSE(read);
            ASSERT_EQ(prompt_.Count(), 1u);
            EXPECT_EQ(prompt_.Shown()[0].text, LoadString(c.message));
            EXPECT_EQ(prompt_.Shown()[0].type, static_cast<unsigned>(MB_ICONEXCLAMATION));
            EXPECT_TRUE(record.gameName.empty());
            EXPECT_TRUE(record.saveName.empty());
            EXPECT_TRUE(record.data.empty());
            EXPECT_EQ(record.dataLength, 0u);
            // After a refusal the version is reset to 0xFFFFFFFF, not to 0.
            EXPECT_EQ(record.version, 0xFFFFFFFFu);
        }
    }
}

TEST_F(SaveFileTest, MissingFileOrFolderGives257WithThePath) {
    // A folder cannot be opened as a file either, so it gives the same input message with its
    // path.
    for (std::string path : {dir_.File("missing.qbs"), dir_.Path()}) {
        for (bool full : {true, false}) {
            prompt_.Clear();
            SaveRecord record;
            EXPECT_FALSE(full ? ReadSaveFile(path, record) : ReadSaveFileInfo(path, record));
            EXPECT_TRUE(prompt_.Saw("Can't open game-save file '" + path + "' for input"));
        }
    }
}

TEST_F(SaveFileTest, InfoReaderMatchesTheFullReaderWithoutTheData) {
    struct Case {
        const char* name;
        std::string notes;
        size_t dataSize;
    } cases[] = {
        {"small", "n", 20},
        {"notes beyond the first block read", std::string(10000, 'x'), 8212},
        {"large image", "", 262164},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data(c.dataSize, '\x5A');
        std::string path = dir_.File("info.qbs");
        WriteFileOrFail(path, SaveBytes(0x000F0001, "Game", "Save", c.notes, data, 99));
        SaveRecord full;
        SaveRecord info;
        ASSERT_TRUE(ReadSaveFile(path, full));
        ASSERT_TRUE(ReadSaveFileInfo(path, info));
        EXPECT_EQ(info.magic, full.magic);
        EXPECT_EQ(info.version, full.version);
        EXPECT_EQ(info.gameName, full.gameName);
        EXPECT_EQ(info.saveName, full.saveName);
        EXPECT_EQ(info.notes, c.notes);
        EXPECT_EQ(info.dataLength, c.dataSize);
        // The info reader reports dataLength but leaves the data empty.
        EXPECT_TRUE(info.data.empty());
        EXPECT_EQ(info.checksum, 99u);
    }
    // A length past the end of a file larger than the first block read is still refused.
    std::string path = dir_.File("long.qbs");
    // The game name's length claims 9000 bytes, but only 8000 follow.
    WriteFileOrFail(path,
                    Str("QuarnibusSave") + Word(0x000F0000) + Word(9000) + std::string(8000, 'g'));
    SaveRecord record;
    EXPECT_FALSE(ReadSaveFileInfo(path, record));
    EXPECT_TRUE(prompt_.SawId(258));
}

TEST_F(SaveFileTest, FailedWriteShows256AndKeepsTheOldFile) {
    SaveRecord record;
    record.version = 0x000F0000;
    record.gameName = "G";
    std::string path = dir_.File("nofolder/x.qbs");
    // The missing folder makes the write fail with the output message, and no file is created.
    EXPECT_FALSE(WriteSaveFile(path, record));
    EXPECT_TRUE(prompt_.Saw("Can't open game-save file '" + path + "' for output"));
    EXPECT_FALSE(FileExists(path));

    // A target that cannot be replaced (a folder) stays as it was.
    std::string folder = dir_.File("folder.qbs");
    ASSERT_TRUE(MakeDirectories(folder));
    prompt_.Clear();
    EXPECT_FALSE(WriteSaveFile(folder, record));
    EXPECT_TRUE(prompt_.Saw("Can't open game-save file '" + folder + "' for output"));
    EXPECT_TRUE(IsDirectory(folder));
    // The folder remains the only entry in the directory, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST(GameHeaderTest, TitleIsTheFirstTwelveBytesCutAtNul) {
    GameHeaderId full{};
    // The text has 24 characters, but only the first 20 are copied into the header, and the name
    // is the first 12 of them.
    std::string text = "POKEMON EMERBPEE01000000";
    std::copy_n(text.begin(), 20, full.begin());
    EXPECT_EQ(GameNameOfHeader(full), "POKEMON EMER");
    GameHeaderId shortTitle{};
    std::string zelda = "ZELDA";
    std::copy(zelda.begin(), zelda.end(), shortTitle.begin());
    shortTitle[8] = 'X';  // after the NUL: not part of the name
    EXPECT_EQ(GameNameOfHeader(shortTitle), "ZELDA");

    SaveRecord record;
    GameHeaderId header{};
    record.data.assign(19, 'a');
    EXPECT_FALSE(GameHeaderOfSave(record, header)) << "19 bytes hold no whole header";
    // Exactly 20 bytes are enough, and the header comes from the start of the data.
    record.data.assign(text.begin(), text.begin() + 20);
    ASSERT_TRUE(GameHeaderOfSave(record, header));
    EXPECT_EQ(header, full);
}

}  // namespace
}  // namespace kx
