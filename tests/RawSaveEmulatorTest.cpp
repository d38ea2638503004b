// Raw saves as emulators write them: the real-time clock footer they append, the swapped byte
// order some keep EEPROM saves in, and every stored save exported at once; the core functions
// and the companion's commands against kobaltrix-cartsim.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "link/CartState.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/RawSave.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Builds a reproducible pattern in which the seed shifts every byte and the i / 512 term shifts
// each later 512-byte block; for example, size 4 with seed 0 gives 0, 31, 62, 93.
std::string Image(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 5 + i / 512) & 0xFF);
    }
    return bytes;
}

// The footer an emulator writes: 2026-12-13 08:47:23 (Sunday) in BCD, a control byte, and the
// same moment as a 64-bit little-endian Unix time.
std::string ClockFooter() {
    // These eight bytes are followed by the eight bytes of the time, lowest byte first, for 16
    // bytes in all, the length the clock message reports.
    std::string footer = {'\x26', '\x12', '\x13', '\x00', '\x08', '\x47', '\x23', '\x40'};
    uint64_t seconds = 1797151643;
    for (int k = 0; k < 8; ++k) {
        footer += static_cast<char>((seconds >> (8 * k)) & 0xFF);
    }
    return footer;
}

// One fixed header shared by PutSave and the fixture's origin_, so imported saves and stored ones
// belong to the same game.
GameHeaderId DemoHeader() {
    return MakeGameHeader("KX DEMO GAME", 0x1122334455667788ull);
}

// Writes a backup record whose data is the header followed by the image, and returns the path so a
// call can be used where the path is needed.
std::string PutSave(const std::string& path, const std::string& image,
                    const std::string& gameName = "KX DEMO GAME",
                    const std::string& saveName = "Slot 1") {
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = gameName;
    record.saveName = saveName;
    GameHeaderId header = DemoHeader();
    record.data.assign(header.begin(), header.end());
    record.data.insert(record.data.end(), image.begin(), image.end());
    EXPECT_TRUE(WriteSaveFile(path, record));
    return path;
}

// Reads a stored save and returns only the image after the header; data too short to hold a header
// gives an empty string, which never equals a real image.
std::string ImageOf(const std::string& savePath) {
    SaveRecord record;
    EXPECT_TRUE(ReadSaveFile(savePath, record)) << savePath;
    return record.data.size() < kGameHeaderIdSize
               ? std::string()
               : std::string(record.data.begin() + kGameHeaderIdSize, record.data.end());
}

class RawSaveEmulator : public ::testing::Test {
  protected:
    // The saved-games directory is made under the temporary program directory before any test
    // imports into it.
    RawSaveEmulator() : oldProgramDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.File("program/");
        MakeDirectories(SavedGamesDirectory());
        // origin_ describes an image from the inserted cartridge, whose game is DemoHeader.
        origin_.header = DemoHeader();
        origin_.fromCartridge = true;
    }
    ~RawSaveEmulator() override { ProgramDirectory = oldProgramDirectory_; }

    TempDir dir_;
    std::string oldProgramDirectory_;
    ScriptedPrompt prompt_;
    RawSaveOrigin origin_;
};

TEST_F(RawSaveEmulator, EverySizeImportsWithOrWithoutTheClockFooter) {
    // Every save-memory size is tried both bare and with the 16-byte clock footer appended; the
    // stored image must be the bare image in both cases.
    for (uint32_t size : kSaveMemorySizes) {
        for (bool footer : {false, true}) {
            SaveStore store;
            prompt_.Clear();
            // The seed size % 7 makes the pattern differ from one size to the next.
            std::string image = Image(size, static_cast<int>(size % 7));
            WriteFileOrFail(dir_.File("emu.sav"), footer ? image + ClockFooter() : image);
            std::string stored;
            ASSERT_TRUE(ImportRawSave(store, dir_.File("emu.sav"), origin_, "N", &stored))
                << size << " " << footer;
            EXPECT_EQ(ImageOf(stored), image) << size << " " << footer;
            if (footer) {
                // With the footer, exactly one message names the file, the 16 bytes dropped and
                // the size kept.
                EXPECT_EQ(prompt_.Texts(),
                          std::vector<std::string>{FormatText(
                              NamedString("RawSaveClockDropped").c_str(), "emu.sav", 16u, size)});
            } else {
                EXPECT_EQ(prompt_.Count(), 0u) << size;
            }
            // Each stored file is removed so files from one size do not pile up in the saved-games
            // directory.
            std::remove(stored.c_str());
        }
    }
    // A tail of any other length is no footer.
    for (size_t extra : {1u, 15u, 17u, 32u}) {
        SaveStore store;
        WriteFileOrFail(dir_.File("emu.sav"), Image(8192 + extra, 1));
        EXPECT_FALSE(ImportRawSave(store, dir_.File("emu.sav"), origin_, "N")) << extra;
        EXPECT_EQ(store.SaveCount(), 0);
    }
}

TEST(RawSaveSwap, EachEightByteBlockIsReversed) {
    // Swapping reverses each 8-byte block in place, so a second swap restores the original.
    std::string bytes = "01234567abcdefgh";
    SwapEepromBlocks(bytes);
    EXPECT_EQ(bytes, "76543210hgfedcba");
    SwapEepromBlocks(bytes);
    EXPECT_EQ(bytes, "01234567abcdefgh");
    EXPECT_TRUE(IsEepromSize(512));
    EXPECT_TRUE(IsEepromSize(8192));
    EXPECT_FALSE(IsEepromSize(32768));
}

TEST_F(RawSaveEmulator, TheSwappedOrderRoundTripsForEepromSavesOnly) {
    RawSaveOptions swap;
    swap.eepromSwap = true;
    // Only 512 and 8192 are EEPROM sizes, the same ones IsEepromSize accepts above; every other
    // size is refused in both directions.
    for (uint32_t size : kSaveMemorySizes) {
        std::string image = Image(size, 3);
        std::string save = PutSave(dir_.File("orig.qbs"), image);
        prompt_.Clear();
        // The output from the previous size is removed so the FileExists check below cannot see a
        // stale file.
        std::remove(dir_.File("swapped.sav").c_str());
        bool eeprom = size == 512 || size == 8192;
        EXPECT_EQ(ExportRawSave(save, dir_.File("swapped.sav"), swap), eeprom) << size;
        if (!eeprom) {
            EXPECT_FALSE(FileExists(dir_.File("swapped.sav")));
            // The refusal names the source save and its size in one message.
            EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{FormatText(
                                           NamedString("RawSaveSwapNotEeprom").c_str(), "orig.qbs",
                                           static_cast<unsigned long long>(size))});
            // Nor is an image of that size taken in the swapped order.
            WriteFileOrFail(dir_.File("plain.sav"), image);
            SaveStore store;
            // The plain image is a valid size but not an EEPROM one, so asking for the swapped
            // order makes the import refuse it.
            EXPECT_FALSE(ImportRawSave(store, dir_.File("plain.sav"), origin_, "N", nullptr, swap));
            EXPECT_EQ(store.SaveCount(), 0);
            continue;
        }
        // The exported file is the image with each block swapped, and importing it with the swap
        // gives back the original image.
        std::string written = ReadFileOrEmpty(dir_.File("swapped.sav"));
        std::string expected = image;
        SwapEepromBlocks(expected);
        EXPECT_EQ(written, expected);
        SaveStore store;
        std::string stored;
        ASSERT_TRUE(ImportRawSave(store, dir_.File("swapped.sav"), origin_, "N", &stored, swap));
        EXPECT_EQ(ImageOf(stored), image) << size;
        std::remove(stored.c_str());
    }
}

// Two checked saves of one game: the 512-byte one is written swapped, the 32768-byte one byte for
// byte, and no message is shown for leaving it unswapped.
TEST_F(RawSaveEmulator, ExportingEverySaveSwapsTheEepromOnesAndLeavesTheRest) {
    SaveStore store;
    store.AddSaveFile(PutSave(dir_.File("a.qbs"), Image(512, 1), "Game", "Small"));
    store.AddSaveFile(PutSave(dir_.File("b.qbs"), Image(32768, 2), "Game", "Sram"));
    for (SaveGame& game : store.games) {
        for (SaveEntry& save : game.saves) {
            // Marks each save for export; ExportCheckedRawSaves writes only the saves marked this
            // way.
            save.checked = 1;
        }
    }
    RawSaveOptions swap;
    swap.eepromSwap = true;
    MakeDirectories(dir_.File("out"));
    std::vector<std::string> written = ExportCheckedRawSaves(store, dir_.File("out"), swap);
    // Files are named "game - save.sav" and listed in the order the saves were written.
    ASSERT_EQ(written, (std::vector<std::string>{dir_.File("out/Game - Small.sav"),
                                                 dir_.File("out/Game - Sram.sav")}));
    std::string small = Image(512, 1);
    SwapEepromBlocks(small);
    EXPECT_EQ(ReadFileOrEmpty(written[0]), small);
    EXPECT_EQ(ReadFileOrEmpty(written[1]), Image(32768, 2));
    EXPECT_EQ(prompt_.Count(), 0u);
}

// --- the companion's commands -------------------------------------------------------------

struct CliRun {
    // status is -1 unless the program exited normally.
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps a word in single quotes for the shell; each ' inside becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class RawSaveEmulatorCli : public ::testing::Test {
  protected:
    // Every test starts with the companion installed into the temporary program directory.
    RawSaveEmulatorCli() { EXPECT_EQ(Run({"install", dir_.File("program")}).status, 0); }

    // Builds one shell command: the quoted program, each quoted word, stdin from /dev/null so a
    // question cannot wait for typed input, and stdout and stderr to files in dir_; each run
    // overwrites both files before they are read back.
    CliRun Run(const std::vector<std::string>& words) {
        std::string command = Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        command += " </dev/null >" + Quote(dir_.File("out")) + " 2>" + Quote(dir_.File("err"));
        int raw = std::system(command.c_str());
        CliRun run;
        // std::system returns a wait status; only a normal exit yields a code, and anything else,
        // such as a signal, gives -1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    // Expects {"path":" at the start, then returns what lies between that prefix and the last
    // three characters; text too short for both gives an empty path.
    static std::string PathOf(const std::string& json) {
        const std::string prefix = "{\"path\":\"";
        EXPECT_EQ(json.rfind(prefix, 0), 0u) << json;
        return json.size() > prefix.size() + 3
                   ? json.substr(prefix.size(), json.size() - prefix.size() - 3)
                   : std::string();
    }

    TempDir dir_;
    // Members are built in declaration order, so dir_ exists before this initializer asks it for
    // the settings file's path.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("settings.reg")};
};

TEST_F(RawSaveEmulatorCli, ASaveWithAClockFooterReachesTheCartridgeWithoutIt) {
    CartState state = DefaultCartState();
    // The image is exactly the simulated cartridge's save size, so the footer is the only extra
    // the import has to drop.
    std::string image = Image(state.save.size(), 5);
    CartSim sim({}, &state);
    WriteFileOrFail(dir_.File("emulator.sav"), image + ClockFooter());
    CliRun imported =
        Run({"--json", "saves", "import-raw", dir_.File("emulator.sav"), "--cartridge"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The import succeeds and stderr carries the message about the dropped footer.
    EXPECT_NE(imported.err.find("message: 'emulator.sav' ends in the 16-byte real-time clock "
                                "footer"),
              std::string::npos)
        << imported.err;
    std::string path = PathOf(imported.out);
    EXPECT_EQ(ImageOf(path), image);

    // --yes answers any question the restore asks, and the cartridge ends up holding the image
    // without the footer.
    CliRun restored = Run({"--yes", "cart", "save", "restore", "--no-backup-first", path});
    ASSERT_EQ(restored.status, 0) << restored.err;
    sim.Stop();
    EXPECT_EQ(sim.State().save, image);
}

TEST_F(RawSaveEmulatorCli, EepromSwapRoundTripsAndAllExportsEverySave) {
    std::string image = Image(8192, 6);
    // Both saves are written straight into the installed program's SavedGames folder, which export
    // --all reads.
    std::string original = PutSave(dir_.File("program/SavedGames/orig.qbs"), image);
    // The slash in "Slot/2" must not reach the file name; the export writes it as "Slot_2".
    PutSave(dir_.File("program/SavedGames/other.qbs"), Image(512, 7), "KX DEMO GAME", "Slot/2");
    ASSERT_EQ(Run({"saves", "export-raw", "--eeprom-swap", original, dir_.File("s.sav")}).status,
              0);
    std::string swapped = image;
    SwapEepromBlocks(swapped);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("s.sav")), swapped);
    CliRun imported = Run(
        {"--json", "saves", "import-raw", dir_.File("s.sav"), "--like", original, "--eeprom-swap"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(ImageOf(PathOf(imported.out)), image);

    CliRun all = Run({"--json", "saves", "export-raw", "--all", dir_.File("all")});
    ASSERT_EQ(all.status, 0) << all.err;
    SaveStore store;
    store.LoadDirectory(dir_.File("program/SavedGames/*.qbs"));
    // Three saves: the original, "Slot/2" and the one imported above.
    ASSERT_EQ(store.SaveCount(), 3);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.File("all"))) {
        names.push_back(entry.path().filename().string());
    }
    // All three are exported; the two names with known save names are checked, and the third is
    // the import's.
    ASSERT_EQ(names.size(), 3u);
    for (const char* name : {"KX DEMO GAME - Slot 1.sav", "KX DEMO GAME - Slot_2.sav"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // The JSON output starts listing files inside the all folder.
    EXPECT_EQ(all.out.rfind("{\"files\":[\"" + dir_.File("all/"), 0), 0u) << all.out;
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("all/KX DEMO GAME - Slot 1.sav")), image);

    // --all without a folder, or --all with a save and a file as well, is a usage error with exit
    // status 2.
    EXPECT_EQ(Run({"saves", "export-raw", "--all"}).status, 2);
    EXPECT_EQ(Run({"saves", "export-raw", "--all", original, dir_.File("x")}).status, 2);
}

}  // namespace
}  // namespace kx
