/*
 * Runs the built kobaltrix-cli through the shell for the saves commands (show, store and import)
 * and checks its exit status and exact output. Each test first writes save files with the
 * library's writer into a temporary folder, then compares the program's JSON byte for byte.
 * KOBALTRIX_REGISTRY points at a settings file in that folder for as long as the fixture lives.
 * The tests expect status 0 on success, 1 when a file or folder fails, and 2 for a malformed
 * command.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::EnvGuard;
using test::ReadFileOrEmpty;
using test::TempDir;
using test::WriteFileOrFail;

// Exit status, or -1 when the process did not exit normally, plus everything captured from
// standard output and standard error.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Single-quotes a word for the shell and writes each embedded quote as '\''.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class SaveCliTest : public ::testing::Test {
  protected:
    // registry_ is declared after dir_, so dir_ already exists when this initializer asks it for a
    // path.
    SaveCliTest() : registry_("KOBALTRIX_REGISTRY", dir_.File("settings.reg")) {}

    CliResult Run(const std::vector<std::string>& words) {
        std::string command = Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        // With no standard input the program cannot wait at a prompt, and each run overwrites both
        // capture files.
        command +=
            " </dev/null >" + Quote(dir_.File("out.txt")) + " 2>" + Quote(dir_.File("err.txt"));
        CliResult result;
        int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFileOrEmpty(dir_.File("out.txt"));
        result.err = ReadFileOrEmpty(dir_.File("err.txt"));
        return result;
    }

    std::string PutSave(const std::string& path, const std::string& game, const std::string& save,
                        const std::string& notes, const std::string& data) {
        SaveRecord record;
        // 0x000F0000 is 983040, the version value the JSON output shows.
        record.version = 0x000F0000;
        record.gameName = game;
        record.saveName = save;
        record.notes = notes;
        record.data.assign(data.begin(), data.end());
        EXPECT_TRUE(WriteSaveFile(path, record));
        return path;
    }

    TempDir dir_;
    EnvGuard registry_;
};

TEST_F(SaveCliTest, ShowPrintsTheRecordAndBothChecksums) {
    // The game name holds the single byte E9, and show prints it as the UTF-8 pair C3 A9; the
    // quotes in the notes come back escaped.
    std::string path = PutSave(dir_.File("s.qbs"), "Caf\xE9", "Save 1", "a \"note\"", "abc");
    CliResult r = Run({"--json", "saves", "show", path});
    EXPECT_EQ(r.status, 0) << r.err;
    // 3461 is 0xD85, the checksum of "abc" worked out in SaveFileTest; the writer stored it, and
    // show also computes it from the data.
    EXPECT_EQ(r.out,
              "{\"magic\":\"QuarnibusSave\",\"version\":983040,\"gameName\":\"Caf\xC3\xA9\","
              "\"saveName\":\"Save 1\",\"notes\":\"a \\\"note\\\"\",\"dataLength\":3,"
              "\"checksum\":3461,\"computedChecksum\":3461}\n");

    // A changed data byte shows in the computed checksum only.
    std::string bytes = ReadFileOrEmpty(path);
    // The file ends with the data and then a 4-byte checksum, so size-5 is the last data byte 'c';
    // the data becomes "abd" while the stored checksum stays 3461.
    bytes[bytes.size() - 5] = 'd';
    WriteFileOrFail(path, bytes);
    r = Run({"--json", "saves", "show", path});
    EXPECT_NE(
        r.out.find("\"checksum\":3461,\"computedChecksum\":" + std::to_string(SaveChecksum("abd"))),
        std::string::npos)
        << r.out;
}

TEST_F(SaveCliTest, ShowRefusesABadFileWithItsMessage) {
    WriteFileOrFail(dir_.File("bad.qbs"), "junk");
    CliResult r = Run({"--json", "saves", "show", dir_.File("bad.qbs")});
    EXPECT_EQ(r.status, 1);
    // Standard error gives the message line first, then the program name, the path and the same
    // sentence.
    EXPECT_EQ(r.err, "message: Not a game-save file\nkobaltrix-cli: " + dir_.File("bad.qbs") +
                         ": Not a game-save file\n");
    // --json: the failure also comes as the one JSON object on standard output, with the
    // sentence standard error ends with.
    EXPECT_EQ(r.out, "{\"error\":\"" + dir_.File("bad.qbs") + ": Not a game-save file\"}\n");
    // A missing path or an unknown subcommand counts as a usage error and gives status 2, not 1.
    EXPECT_EQ(Run({"saves", "show"}).status, 2);
    EXPECT_EQ(Run({"saves", "frobnicate", "x"}).status, 2);
}

TEST_F(SaveCliTest, StoreListsTheFolderSorted) {
    ASSERT_TRUE(MakeDirectories(dir_.File("store")));
    std::string b = PutSave(dir_.File("store/b.qbs"), "zelda", "Second", "", "12345");
    std::string a = PutSave(dir_.File("store/A.QBS"), "Zelda", "first", "n", "1234567");
    PutSave(dir_.File("store/c.qbs"), "Advance Wars", "x", "", "");
    CliResult r = Run({"--json", "saves", "store", dir_.File("store")});
    EXPECT_EQ(r.status, 0) << r.err;
    // "zelda" and "Zelda" fall into one game, games and saves are ordered without regard to case
    // ("first" before "Second"), e.qbs is absent, and totalBytes 12 is 5 + 7 + 0 data bytes.
    EXPECT_EQ(r.out,
              "{\"games\":[{\"name\":\"Advance Wars\",\"saves\":[{\"name\":\"x\",\"path\":\"" +
                  dir_.File("store/c.qbs") +
                  "\",\"notes\":\"\",\"version\":983040}]},{\"name\":\"Zelda\",\"saves\":["
                  "{\"name\":\"first\",\"path\":\"" +
                  a + "\",\"notes\":\"n\",\"version\":983040},{\"name\":\"Second\",\"path\":\"" +
                  b + "\",\"notes\":\"\",\"version\":983040}]}],\"totalBytes\":12}\n");
    // A folder that does not exist gives status 1.
    EXPECT_EQ(Run({"saves", "store", dir_.File("nowhere")}).status, 1);
}

TEST_F(SaveCliTest, ImportStoresIntoTheInstalledFolder) {
    // The install creates program/SavedGames, the folder that import writes to.
    ASSERT_EQ(Run({"install", dir_.File("program")}).status, 0);
    // Data that holds a game's 20-byte identification and an image after it.
    std::string source =
        PutSave(dir_.File("In.qbs"), "Game", "Save", "", std::string(20, 'h') + "data");
    CliResult r = Run({"--json", "saves", "import", source});
    EXPECT_EQ(r.status, 0) << r.err;
    // The import keeps the source's file name inside the installed folder, and the copy is byte
    // for byte.
    std::string stored = dir_.File("program/SavedGames/In.qbs");
    EXPECT_EQ(r.out, "{\"path\":\"" + stored + "\"}\n");
    EXPECT_EQ(ReadFileOrEmpty(stored), ReadFileOrEmpty(source));

    EXPECT_EQ(Run({"saves", "import", dir_.File("missing.qbs")}).status, 1);
}

}  // namespace
}  // namespace kx
