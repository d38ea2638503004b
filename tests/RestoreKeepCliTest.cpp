// The companion's restore against kobaltrix-cartsim: the cartridge's previous save is kept in the
// store first unless told otherwise, and a restore asked to verify reads the save back.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/CartState.h"
#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::ReadFileOrEmpty;
using test::TempDir;

// The outcome of one run of the program: status is its exit code, or -1 when it did not exit
// normally (for example, when a signal ended it), and out and err hold everything it wrote to
// standard output and standard error.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps a word in single quotes for the shell and turns each single quote inside it into '\''
// (close, escaped quote, reopen), so a path with spaces or quotes stays one argument; for example,
// it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Makes a repeatable pattern where byte i is (3*i + seed) mod 256, so seed 2 starts 02 05 08; each
// seed gives a different image of the same size, which lets a test tell which save ended up on the
// cartridge.
std::string Image(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 3 + static_cast<size_t>(seed)) & 0xFF);
    }
    return bytes;
}

class RestoreKeepCli : public ::testing::Test {
  protected:
    // Each test starts from a fresh install, so program/SavedGames exists for kept backups, and
    // the cartridge holds Image(8192, 1), the save a restore is expected to keep.
    RestoreKeepCli() {
        EXPECT_EQ(Run({"install", dir_.File("program")}).status, 0);
        state_.save = Image(8192, 1);
    }

    CliRun Run(const std::vector<std::string>& words) {
        std::string command = Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        // Standard input comes from /dev/null so a prompt cannot wait for input, and each run
        // overwrites out and err so a result holds only its own run's output.
        command += " </dev/null >" + Quote(dir_.File("out")) + " 2>" + Quote(dir_.File("err"));
        int raw = std::system(command.c_str());
        CliRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    // A save of the game behind the virtual cartridge, outside the store.
    std::string SaveToRestore(const std::string& image) {
        SaveRecord record;
        record.version = kSaveVersionBackup;
        record.gameName = "KX DEMO GAME";
        record.saveName = "From a friend";
        // The data is the cartridge state's game header followed by the image; every call writes
        // to the same friend.qbs, replacing the last one.
        record.data.assign(state_.gameHeader.begin(), state_.gameHeader.end());
        record.data.insert(record.data.end(), image.begin(), image.end());
        std::string path = dir_.File("friend.qbs");
        EXPECT_TRUE(WriteSaveFile(path, record));
        return path;
    }

    int StoredSaves() {
        SaveStore store;
        // Loads the installed SavedGames folder with the *.qbs pattern, so the count is the number
        // of saves kept there.
        store.LoadDirectory(dir_.File("program/SavedGames/*.qbs"));
        return store.SaveCount();
    }

    TempDir dir_;
    // Declared after dir_, because members are built in declaration order and this initializer
    // needs dir_'s path; it points KOBALTRIX_REGISTRY at a settings file in the temporary folder.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("settings.reg")};
    CartState state_ = DefaultCartState();
};

TEST_F(RestoreKeepCli, ARestoreKeepsThePreviousSaveAndPrintsWhere) {
    CartSim sim({}, &state_);
    std::string image = Image(8192, 2);
    CliRun run = Run({"--json", "--yes", "cart", "save", "restore", SaveToRestore(image)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string prefix = "{\"keptBackup\":\"" + dir_.File("program/SavedGames/KXDEMOGA");
    ASSERT_EQ(run.out.rfind(prefix, 0), 0u) << run.out;
    // Cuts the bare path out of the line: 15 is the length of {"keptBackup":" and the last 3 are
    // the closing quote, brace and newline.
    std::string kept = run.out.substr(15, run.out.size() - 15 - 3);
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(kept, record));
    // The first 20 data bytes are the game header, and the rest must equal Image(8192, 1), the
    // save that was on the cartridge before the restore.
    EXPECT_EQ(std::string(record.data.begin() + 20, record.data.end()), state_.save);
    EXPECT_EQ(StoredSaves(), 1);
    EXPECT_NE(run.err.find("(The current game-save will be kept in your PC Database first..)"),
              std::string::npos)
        << run.err;

    // A second restore in plain, quiet form keeps the cartridge's current save, the image restored
    // above, as another file, which brings the count to 2.
    CliRun plain = Run({"--yes", "-q", "cart", "save", "restore", SaveToRestore(image)});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("kept backup: " + dir_.File("program/SavedGames/"), 0), 0u)
        << plain.out;
    EXPECT_EQ(StoredSaves(), 2);
    // The simulator is stopped first, and then its final state must hold the restored image.
    sim.Stop();
    EXPECT_EQ(sim.State().save, image);
}

TEST_F(RestoreKeepCli, NothingIsKeptWhenToldNotToOrWhenThereIsNoSave) {
    struct Case {
        std::vector<std::string> simFlags;
        bool noBackupFirst;
    };
    // With a save present but --no-backup-first given, or with a simulator started with --no-save,
    // nothing is kept: the output is keptBackup null and the store stays empty.
    for (const Case& c : {Case{{}, true}, Case{{"--no-save"}, false}}) {
        CartSim sim(c.simFlags, &state_);
        std::vector<std::string> words = {"--json", "--yes",   "cart",
                                          "save",   "restore", SaveToRestore(Image(8192, 3))};
        if (c.noBackupFirst) {
            words.push_back("--no-backup-first");
        }
        CliRun run = Run(words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "{\"keptBackup\":null}\n");
        EXPECT_EQ(StoredSaves(), 0);
    }
}

TEST_F(RestoreKeepCli, AVerifiedRestoreSaysSoAndAPretendedOneFails) {
    {
        CartSim sim({}, &state_);
        CliRun run = Run({"--json", "--yes", "cart", "save", "restore", "--no-backup-first",
                          "--verify", SaveToRestore(Image(8192, 4))});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "{\"keptBackup\":null,\"verified\":true}\n");
        CliRun plain = Run({"--yes", "-q", "cart", "save", "restore", "--no-backup-first",
                            "--verify", SaveToRestore(Image(8192, 4))});
        EXPECT_EQ(plain.out, "verified: the save read back equals the one written\n");
    }
    // The test expects the read-back to differ under this simulator flag, so a --verify restore
    // must exit with status 1.
    CartSim pretending({"--pretend-restore"}, &state_);
    // This run leaves out --no-backup-first, so a backup is kept before the verification fails,
    // and the error object still carries its path and verified false.
    CliRun run = Run(
        {"--json", "--yes", "cart", "save", "restore", "--verify", SaveToRestore(Image(8192, 5))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("message: The game-save read back from the game cartridge differs"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.rfind("{\"error\":\"The game-save read back from the game cartridge "
                            "differs",
                            0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("\"keptBackup\":\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"verified\":false"), std::string::npos) << run.out;
    EXPECT_EQ(StoredSaves(), 1) << "the previous save is kept all the same";
}

}  // namespace
}  // namespace kx
