// Raw save-memory images: export of a save's image, import of an image under a game's header,
// the sizes a save memory has, safe and unique export names, and the companion's commands end
// to end against kobaltrix-cartsim.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

// A reproducible pattern: the seed shifts every byte and the i / 256 term shifts each later
// 256-byte block; for example, size 3 with seed 1 gives 7, 20, 33.
std::string Image(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed) * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

GameHeaderId DemoHeader() {
    return MakeGameHeader("KX DEMO GAME", 0x1122334455667788ull);
}

// A save file holding the header and the image.
std::string PutSave(const std::string& path, const GameHeaderId& header, const std::string& image,
                    const std::string& gameName = "KX DEMO GAME",
                    const std::string& saveName = "Slot 1") {
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = gameName;
    record.saveName = saveName;
    // The notes differ from what an import writes, so the round trip shows that an imported record
    // gets notes of its own.
    record.notes = "kept";
    record.data.assign(header.begin(), header.end());
    record.data.insert(record.data.end(), image.begin(), image.end());
    EXPECT_TRUE(WriteSaveFile(path, record));
    return path;
}

// A read failure is reported with the path and leaves a default record, so the later comparisons
// fail rather than crash.
SaveRecord ReadOrFail(const std::string& path) {
    SaveRecord record;
    EXPECT_TRUE(ReadSaveFile(path, record)) << path;
    return record;
}

class RawSave : public ::testing::Test {
  protected:
    // ProgramDirectory is moved under the temporary directory and the saved-games directory made
    // before each test.
    RawSave() : oldProgramDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.File("program/");
        MakeDirectories(SavedGamesDirectory());
    }
    ~RawSave() override { ProgramDirectory = oldProgramDirectory_; }

    TempDir dir_;
    std::string oldProgramDirectory_;
    ScriptedPrompt prompt_;
    SaveStore store_;
};

TEST_F(RawSave, ARoundTripGivesTheSameImageAndHeader) {
    std::string image = Image(32768, 1);
    std::string original = PutSave(SavedGamesDirectory() + "orig.qbs", DemoHeader(), image);
    // Loading the original puts a known 32768-byte save of the game into store_, so the import
    // asks nothing and joins that game.
    store_.LoadDirectory(PcSaveStorePattern());
    ASSERT_TRUE(ExportRawSave(original, dir_.File("out.sav")));
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("out.sav")), image);

    RawSaveOrigin origin;
    ASSERT_TRUE(RawSaveOriginFromSave(original, origin));
    std::string stored;
    // An empty name lets the import choose one; the checks below expect it to start with "Save".
    ASSERT_TRUE(ImportRawSave(store_, dir_.File("out.sav"), origin, "", &stored));
    EXPECT_EQ(prompt_.Count(), 0u) << "same size as the known save: nothing to ask";
    SaveRecord back = ReadOrFail(stored);
    EXPECT_EQ(back.data, ReadOrFail(original).data);
    EXPECT_EQ(back.version, kSaveVersionBackup);
    EXPECT_EQ(back.gameName, "KX DEMO GAME");
    EXPECT_EQ(back.saveName.rfind("Save", 0), 0u) << "named as a backup names a save";
    EXPECT_EQ(back.notes, "Imported from the raw save image 'out.sav'; game taken from 'Slot 1'");
    EXPECT_EQ(back.checksum, SaveChecksum(back.data.data(), back.data.size()));
    // The file name starts with the first eight characters of the game name with its space
    // dropped: "KX DEMO GAME" gives "KXDEMOGA".
    EXPECT_EQ(FileNameOf(stored).rfind("KXDEMOGA", 0), 0u) << stored;
    ASSERT_EQ(store_.games.size(), 1u);
    // One game now holding two saves: the original and the import.
    EXPECT_EQ(store_.games[0].saves.size(), 2u);
}

// A game the user renamed in the store keeps that name for an image imported like one of its
// saves; an image for the inserted game is filed under the cartridge's title.
TEST_F(RawSave, AnImageLikeASaveIsFiledUnderThatSavesGame) {
    std::string image = Image(8192, 6);
    std::string renamed = PutSave(SavedGamesDirectory() + "renamed.qbs", DemoHeader(), image,
                                  "Demo Game Deluxe", "Slot 1");
    store_.LoadDirectory(PcSaveStorePattern());
    WriteFileOrFail(dir_.File("next.sav"), Image(8192, 7));

    RawSaveOrigin like;
    ASSERT_TRUE(RawSaveOriginFromSave(renamed, like));
    // The origin takes the store's name for the game, not the name the header gives.
    EXPECT_EQ(like.likeGameName, "Demo Game Deluxe");
    std::string stored;
    ASSERT_TRUE(ImportRawSave(store_, dir_.File("next.sav"), like, "", &stored));
    EXPECT_EQ(prompt_.Count(), 0u) << "the renamed game's save has this size";
    EXPECT_EQ(ReadOrFail(stored).gameName, "Demo Game Deluxe");
    ASSERT_EQ(store_.games.size(), 1u);
    // The import joined the renamed game instead of starting a second one.
    EXPECT_EQ(store_.games[0].saves.size(), 2u);

    RawSaveOrigin inserted;
    inserted.header = DemoHeader();
    inserted.fromCartridge = true;
    // With the cartridge as origin the name comes from the header, so the same image is filed as
    // "KX DEMO GAME"; stored now holds this second file.
    ASSERT_TRUE(ImportRawSave(store_, dir_.File("next.sav"), inserted, "", &stored));
    EXPECT_EQ(ReadOrFail(stored).gameName, "KX DEMO GAME");
}

TEST_F(RawSave, OnlyTheSizesOfASaveMemoryAreStored) {
    RawSaveOrigin origin;
    origin.header = DemoHeader();
    origin.fromCartridge = true;
    struct Case {
        size_t size;
        bool stored;
    };
    // Only the five save-memory sizes are stored; 0, 511, 513, 8212 (8192 + 20, which is not the
    // 16-byte footer), 16384 and 262144 are refused.
    for (Case c : {Case{512, true}, Case{8192, true}, Case{32768, true}, Case{65536, true},
                   Case{131072, true}, Case{0, false}, Case{511, false}, Case{513, false},
                   Case{8212, false}, Case{16384, false}, Case{262144, false}}) {
        SaveStore fresh;  // no known saves of the game: nothing is asked
        prompt_.Clear();
        WriteFileOrFail(dir_.File("image.sav"), Image(c.size, 2));
        std::string stored;
        EXPECT_EQ(ImportRawSave(fresh, dir_.File("image.sav"), origin, "Name", &stored), c.stored)
            << c.size;
        if (c.stored) {
            EXPECT_EQ(prompt_.Count(), 0u) << c.size;
            // A stored save holds the header followed by the image.
            EXPECT_EQ(ReadOrFail(stored).data.size(), c.size + kGameHeaderIdSize);
            EXPECT_EQ(ReadOrFail(stored).saveName, "Name");
            // Each stored file is removed, so the final LoadDirectory should find nothing at all.
            ASSERT_TRUE(std::remove(stored.c_str()) == 0);
        } else {
            EXPECT_TRUE(stored.empty());
            // A wrong size gets one message, not a question, and its text lists the accepted
            // sizes.
            ASSERT_EQ(prompt_.Count(), 1u) << c.size;
            EXPECT_EQ(prompt_.Texts()[0],
                      FormatText(NamedString("RawSaveWrongSize").c_str(), "image.sav",
                                 static_cast<unsigned long long>(c.size)));
            EXPECT_NE(prompt_.Texts()[0].find("512 bytes, 8 KB, 32 KB, 64 KB or 128 KB"),
                      std::string::npos);
        }
    }
    SaveStore all;
    all.LoadDirectory(PcSaveStorePattern());
    EXPECT_EQ(all.SaveCount(), 0);
}

TEST_F(RawSave, ASizeTheGameNeverHadIsStoredOnlyWhenTheUserSaysYes) {
    // The known 8192-byte save has DemoHeader; the 512-byte save of another header is not counted
    // as this game's size.
    PutSave(SavedGamesDirectory() + "a.qbs", DemoHeader(), Image(8192, 3));
    // Another game of the same title but another header says nothing about this one's size.
    PutSave(SavedGamesDirectory() + "b.qbs", MakeGameHeader("KX DEMO GAME", 9), Image(512, 3),
            "KX DEMO GAME", "Other");
    store_.LoadDirectory(PcSaveStorePattern());
    RawSaveOrigin origin;
    origin.header = DemoHeader();
    origin.fromCartridge = true;
    WriteFileOrFail(dir_.File("big.sav"), Image(65536, 4));

    // The answer is queued before the call so the Yes/No question finds it.
    prompt_.Answer(IDNO);
    EXPECT_FALSE(ImportRawSave(store_, dir_.File("big.sav"), origin, "", nullptr));
    ASSERT_EQ(prompt_.Shown().size(), 1u);
    // The low four bits of a message box type hold its button set, which must be Yes/No.
    EXPECT_EQ(prompt_.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
    // The question names the game, its known size 8192 and the new size 65536, not the other
    // header's 512.
    EXPECT_EQ(prompt_.Texts()[0],
              FormatText(NamedString("RawSaveOtherSize").c_str(), "KX DEMO GAME", 8192u, 65536u));
    // After No the store still holds only the two saves loaded from disk.
    EXPECT_EQ(store_.SaveCount(), 2);

    prompt_.Answer(IDYES);
    std::string stored;
    ASSERT_TRUE(ImportRawSave(store_, dir_.File("big.sav"), origin, "", &stored));
    EXPECT_EQ(store_.SaveCount(), 3);
    // The notes name the image file and say the game was read from the inserted cartridge.
    EXPECT_EQ(ReadOrFail(stored).notes,
              "Imported from the raw save image 'big.sav'; game read from the inserted cartridge");

    // The size of a known save is stored without a question.
    prompt_.Clear();
    WriteFileOrFail(dir_.File("same.sav"), Image(8192, 5));
    EXPECT_TRUE(ImportRawSave(store_, dir_.File("same.sav"), origin, "", nullptr));
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(RawSave, AMissingImageOrAShortSaveIsRefused) {
    RawSaveOrigin origin;
    // A default origin and an image that does not exist: refused with string 257, which names the
    // path.
    EXPECT_FALSE(ImportRawSave(store_, dir_.File("missing.sav"), origin, "", nullptr));
    EXPECT_TRUE(prompt_.Saw(FormatText(LoadString(257).c_str(), dir_.File("missing.sav").c_str())));

    // A save whose data cannot even hold the header has no image and no game to lend.
    SaveRecord shortSave;
    shortSave.version = kSaveVersionBackup;
    shortSave.gameName = "G";
    shortSave.saveName = "S";
    shortSave.data.assign(10, 1);
    ASSERT_TRUE(WriteSaveFile(dir_.File("short.qbs"), shortSave));
    prompt_.Clear();
    EXPECT_FALSE(ExportRawSave(dir_.File("short.qbs"), dir_.File("short.sav")));
    EXPECT_FALSE(FileExists(dir_.File("short.sav")));
    EXPECT_FALSE(RawSaveOriginFromSave(dir_.File("short.qbs"), origin));
    // Export and origin lookup each refuse the short save with string 258, once per call.
    EXPECT_EQ(prompt_.Texts(), (std::vector<std::string>{LoadString(258), LoadString(258)}));
}

// The size is checked before anything is read: an image larger than the largest save memory and
// its clock footer is refused at once, without memory taken for it. The importer runs in a child
// whose address space is far smaller than the sparse files it is handed.
TEST_F(RawSave, AnImageLargerThanAnySaveMemoryIsRefusedBeforeItIsRead) {
    // One byte over kMaxRawImageBytes, and 6 GiB.
    for (uint64_t size : {kMaxRawImageBytes + 1, uint64_t{6} << 30}) {
        SCOPED_TRACE(size);
        const std::string image = dir_.File("huge.sav");
        int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Growing the file with ftruncate gives it its full size without writing its bytes.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);  // sparse: no disk taken
        ::close(fd);
        // The import runs in a forked child so the address-space limit below applies to it alone;
        // the child's exit code carries the result.
        pid_t child = ::fork();
        if (child == 0) {
            // The first field of /proc/self/statm is the process's current virtual size in pages;
            // 0 is used if it cannot be read.
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) {
                    pages = 0;
                }
                std::fclose(statm);
            }
            // The soft and hard limits are the current size, counted as 4096-byte pages, plus 1
            // GiB; for example, 50,000 pages allows about 1.2 GB, far below the 6 GiB file.
            const rlimit limit{static_cast<rlim_t>(pages) * 4096 + (rlim_t{1} << 30),
                               static_cast<rlim_t>(pages) * 4096 + (rlim_t{1} << 30)};
            ::setrlimit(RLIMIT_AS, &limit);
            RawSaveOrigin origin;
            SaveStore store;
            bool stored = ImportRawSave(store, image, origin, "", nullptr);
            // After fork the child has its own copy of prompt_, so it can check the message
            // itself.
            bool told = prompt_.Saw(FormatText(NamedString("RawSaveWrongSize").c_str(), "huge.sav",
                                               static_cast<unsigned long long>(size)));
            ::_exit(!stored && told ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Neither import left a file in the saved-games folder.
        EXPECT_TRUE(std::filesystem::is_empty(SavedGamesDirectory()));
    }
}

TEST_F(RawSave, ExportNamesAreSafeInAnyFolder) {
    struct Case {
        std::string game, save, file;
    };
    // Each case maps a game and save name to the expected file name: separators and other unsafe
    // characters become _, "../.." and leading slashes leave nothing, empty or dot-only names fall
    // back to "save.sav", and 300 A's are cut to 120, which drops the save part.
    for (const Case& c : {Case{"Zelda", "Slot 1", "Zelda - Slot 1.sav"},
                          Case{"../..", "/etc/passwd", "etc_passwd.sav"},
                          Case{"a/b\\c", "x:y*z?", "a_b_c - x_y_z.sav"},
                          Case{"Pok\xE9mon",
                               "\xAB"
                               "1\xBB",
                               "Pok_mon - _1.sav"},
                          Case{"", "", "save.sav"}, Case{".", "..", "save.sav"},
                          Case{std::string(300, 'A'), "s", std::string(120, 'A') + ".sav"}}) {
        EXPECT_EQ(RawSaveFileName(c.game, c.save), c.file) << c.game;
    }
}

TEST_F(RawSave, CheckedSavesGoToAFolderUnderUniqueNamesWithoutReplacingFiles) {
    std::string first = PutSave(dir_.File("1.qbs"), DemoHeader(), Image(512, 6), "Game", "Same");
    std::string second = PutSave(dir_.File("2.qbs"), DemoHeader(), Image(8192, 7), "Game", "Same!");
    std::string third = PutSave(dir_.File("3.qbs"), DemoHeader(), Image(32768, 8), "Other", "X");
    store_.AddSaveFile(first);
    store_.AddSaveFile(second);
    store_.AddSaveFile(third);
    store_.SortStore();
    for (SaveGame& game : store_.games) {
        for (SaveEntry& save : game.saves) {
            // Every save but "X" is checked.
            save.checked = save.saveName == "X" ? 0 : 1;
        }
    }
    MakeDirectories(dir_.File("out"));
    // A file of the user's already has the first name, so nothing may replace it.
    WriteFileOrFail(dir_.File("out/Game - Same.sav"), "the user's own file");
    std::vector<std::string> written = ExportCheckedRawSaves(store_, dir_.File("out"));
    // "Same" and "Same!" both come out as "Game - Same", so the two saves are numbered (2) and (3)
    // in store order, the 512-byte one first.
    EXPECT_EQ(written, (std::vector<std::string>{dir_.File("out/Game - Same (2).sav"),
                                                 dir_.File("out/Game - Same (3).sav")}));
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("out/Game - Same.sav")), "the user's own file");
    EXPECT_EQ(ReadFileOrEmpty(written[0]), Image(512, 6));
    EXPECT_EQ(ReadFileOrEmpty(written[1]), Image(8192, 7));
    // The unchecked save is not written.
    EXPECT_FALSE(FileExists(dir_.File("out/Other - X.sav")));
}

// --- the companion's commands -------------------------------------------------------------

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class RawSaveCli : public ::testing::Test {
  protected:
    // Each test starts with the companion installed into the temporary program folder.
    RawSaveCli() { EXPECT_EQ(Run({"install", dir_.File("program")}).status, 0); }

    // Runs the companion through the shell with no input and its output captured in the out and
    // err files, which each call overwrites.
    CliRun Run(const std::vector<std::string>& words) {
        std::string command = Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        command += " </dev/null >" + Quote(dir_.File("out")) + " 2>" + Quote(dir_.File("err"));
        int raw = std::system(command.c_str());
        CliRun run;
        // Only a normal exit gives a code; anything else gives -1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    // The path of {"path":"..."}.
    static std::string PathOf(const std::string& json) {
        const std::string prefix = "{\"path\":\"";
        EXPECT_EQ(json.rfind(prefix, 0), 0u) << json;
        // For example, the prefix, then P, then three closing characters gives P.
        return json.size() > prefix.size() + 3
                   ? json.substr(prefix.size(), json.size() - prefix.size() - 3)
                   : std::string();
    }

    TempDir dir_;
    // dir_ is declared first, so it exists when this initializer asks it for the settings file's
    // path.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("settings.reg")};
};

TEST_F(RawSaveCli, ExportAndImportLikeAStoredSaveRoundTrip) {
    std::string image = Image(8192, 9);
    std::string original = PutSave(dir_.File("program/SavedGames/orig.qbs"), DemoHeader(), image);
    CliRun exported = Run({"saves", "export-raw", original, dir_.File("game.sav")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // A plain export prints nothing on stdout.
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("game.sav")), image);

    CliRun imported = Run({"--json", "saves", "import-raw", dir_.File("game.sav"), "--like",
                           original, "--name", "From the emulator"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    SaveRecord back = ReadOrFail(PathOf(imported.out));
    EXPECT_EQ(back.data, ReadOrFail(original).data);
    EXPECT_EQ(back.saveName, "From the emulator");
    EXPECT_EQ(back.gameName, "KX DEMO GAME");
    // The file name starts with eight characters of the game and eight of the save name with
    // spaces dropped: "KXDEMOGA" and "Fromthee".
    EXPECT_EQ(PathOf(imported.out).rfind(dir_.File("program/SavedGames/KXDEMOGAFromthee"), 0), 0u);
}

TEST_F(RawSaveCli, WrongSizesAndWrongWordsFail) {
    std::string original = PutSave(dir_.File("orig.qbs"), DemoHeader(), Image(8192, 1));
    WriteFileOrFail(dir_.File("odd.sav"), std::string(1000, 'x'));
    CliRun odd = Run({"--json", "saves", "import-raw", dir_.File("odd.sav"), "--like", original});
    // 1000 bytes is no save-memory size: exit 1, the reason on stderr and an error object on
    // stdout.
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(
        odd.err.rfind("message: 'odd.sav' is not a raw game-save image: it holds 1000 bytes", 0),
        0u)
        << odd.err;
    EXPECT_NE(odd.out.find("\"error\""), std::string::npos) << odd.out;

    // A size the game's saves (here the one it is like) do not have is asked about: --no
    // refuses, --yes stores.
    WriteFileOrFail(dir_.File("big.sav"), std::string(32768, 'y'));
    CliRun no = Run({"--no", "saves", "import-raw", dir_.File("big.sav"), "--like", original});
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("Store it anyway?"), std::string::npos) << no.err;
    EXPECT_EQ(
        Run({"--yes", "saves", "import-raw", dir_.File("big.sav"), "--like", original}).status, 0);

    // A missing source, both --cartridge and --like, no image, --like without a save, and export
    // without a destination are all usage errors with exit status 2.
    for (std::vector<std::string> words :
         {std::vector<std::string>{"saves", "import-raw", dir_.File("big.sav")},
          {"saves", "import-raw", dir_.File("big.sav"), "--cartridge", "--like", original},
          {"saves", "import-raw", "--cartridge"},
          {"saves", "import-raw", dir_.File("big.sav"), "--like"},
          {"saves", "export-raw", original}}) {
        EXPECT_EQ(Run(words).status, 2) << words.back();
    }
    // A save file that does not exist is a failure, exit 1, not a usage error.
    EXPECT_EQ(Run({"saves", "export-raw", dir_.File("missing.qbs"), dir_.File("x.sav")}).status, 1);
}

TEST_F(RawSaveCli, AnImageImportedFromTheCartridgeRestoresExactlyThoseBytes) {
    CartState state = DefaultCartState();
    std::string image = Image(state.save.size(), 11);
    // The image must differ from the cartridge's current save, or the final comparison would pass
    // without a restore.
    ASSERT_NE(state.save, image);
    CartSim sim({}, &state);
    WriteFileOrFail(dir_.File("emulator.sav"), image);
    CliRun imported =
        Run({"--json", "saves", "import-raw", dir_.File("emulator.sav"), "--cartridge"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string path = PathOf(imported.out);
    SaveRecord record = ReadOrFail(path);
    // The stored data starts with the cartridge's header, and the game is named from that header.
    EXPECT_TRUE(std::equal(state.gameHeader.begin(), state.gameHeader.end(), record.data.begin()));
    EXPECT_EQ(record.gameName, GameNameOfHeader(state.gameHeader));

    CliRun restored = Run({"--yes", "cart", "save", "restore", path});
    ASSERT_EQ(restored.status, 0) << restored.err;
    sim.Stop();
    // After the restore the cartridge holds exactly the imported bytes.
    EXPECT_EQ(sim.State().save, image);
}

TEST_F(RawSaveCli, WithoutAGameBehindTheCartridgeNothingIsStored) {
    CartSim sim({"--no-game"});
    WriteFileOrFail(dir_.File("emulator.sav"), std::string(8192, 'e'));
    // The simulator reports no game behind the cartridge, so there is no header to file the image
    // under.
    CliRun run = Run({"saves", "import-raw", dir_.File("emulator.sav"), "--cartridge"});
    EXPECT_EQ(run.status, 1);
    // stderr holds that one message line and nothing else.
    EXPECT_EQ(run.err, "message: " + NamedString("NoGameInserted") + "\n");
    SaveStore store;
    store.LoadDirectory(dir_.File("program/SavedGames/*.qbs"));
    // No save was written to the installed saved-games folder.
    EXPECT_EQ(store.SaveCount(), 0);
}

}  // namespace
}  // namespace kx
