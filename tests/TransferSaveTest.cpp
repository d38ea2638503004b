// The save backup and restore workers end to end against kobaltrix-cartsim: the file a backup
// leaves, the header check and question of a restore, the cartridge's special replies, and
// the failure paths.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "link/DeviceWorker.h"
#include "link/SaveTransfer.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/BackupName.h"
#include "saves/SaveFile.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::CartSim;
using test::ScriptedPrompt;
using test::TempDir;

// Upper bound on each helper's wait for a worker's done message, so a worker that never reports
// fails the check instead of leaving the wait open forever; the join after the wait still blocks
// until the thread returns.
constexpr std::chrono::seconds kWait{60};

// Keeps only the simulator trace lines that begin with "H> " and cuts off that three-character
// prefix. Each host line these tests compare is 16 hex digits, one eight-byte packet.
std::vector<std::string> HostLines(const std::vector<std::string>& trace) {
    std::vector<std::string> lines;
    for (const std::string& line : trace) {
        // rfind with position 0 can only match at index 0, so this is a starts-with test.
        if (line.rfind("H> ", 0) == 0) {
            lines.push_back(line.substr(3));
        }
    }
    return lines;
}

// True when any host line equals the given hex text exactly, wherever it falls in the trace; tests
// use it to tell whether one command was ever sent.
bool SentCommand(const CartSim& sim, const std::string& commandHex) {
    for (const std::string& line : HostLines(sim.Trace())) {
        if (line == commandHex) {
            return true;
        }
    }
    return false;
}

// Byte i is (i * 7 + seed) mod 256, so seed 3 gives 3, 10, 17, and so on. Two seeds give images
// that differ from byte 0 on, which lets a test tell a written save from the one already on the
// cartridge.
std::string Pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
    }
    return bytes;
}

// Each helper starts one worker thread and hands it pointers to the fixture's queues, store, link
// and result fields, then waits for the worker and joins it, so those members outlive every
// worker.
class SaveTransfer : public ::testing::Test {
  protected:
    // Points the process-wide ProgramDirectory at this test's temporary directory and restores the
    // previous value on destruction; dir_ is declared first, so it already exists when the body
    // reads its path.
    SaveTransfer() : oldProgramDirectory_(ProgramDirectory) { ProgramDirectory = dir_.Path(); }
    ~SaveTransfer() override { ProgramDirectory = oldProgramDirectory_; }

    // Runs one backup to the end: the worker reports on notify_, posts progress to progress_, adds
    // its file to store_ and writes the path to stored_. Whatever the outcome, the helper expects
    // a kSaveBackupDone tag and a closed link afterwards.
    std::optional<WindowMessage> BackUp() {
        SaveBackupParams params;
        params.notify = &notify_;
        params.progress = &progress_;
        params.store = &store_;
        params.link = &link_;
        params.storedPath = &stored_;
        std::thread worker = StartSaveBackup(params);
        // A timeout gives an empty optional, which the EXPECT below reports.
        std::optional<WindowMessage> done = notify_.WaitFor(WM_WORKER_DONE, kWait);
        worker.join();
        EXPECT_TRUE(done && done->wParam == kSaveBackupDone);
        EXPECT_FALSE(link_.IsOpen());
        return done;
    }

    // Plain restore: no save is kept first and nothing is read back.
    void Restore(int game, int save) { RestoreWith(game, save, false, false); }

    // A restore that keeps the cartridge's current save in the store first, and/or reads the
    // written save back.
    void RestoreWith(int game, int save, bool backupFirst, bool verify) {
        SaveRestoreParams params;
        params.backupFirst = backupFirst;
        // keepStore and store point at the same store, so a save kept before the restore is listed
        // beside the one being restored.
        params.keepStore = &store_;
        params.keptBackup = &kept_;
        params.verify = verify;
        params.check = &check_;
        params.notify = &notify_;
        params.progress = &progress_;
        params.gameIndex = game;
        params.saveIndex = save;
        params.store = &store_;
        params.link = &link_;
        params.restored = &restored_;
        std::thread worker = StartSaveRestore(params);
        std::optional<WindowMessage> done = notify_.WaitFor(WM_WORKER_DONE, kWait);
        worker.join();
        EXPECT_TRUE(done && done->wParam == kSaveRestoreDone);
        EXPECT_FALSE(link_.IsOpen());
    }

    // A save file of the game behind the virtual cartridge (or of another) in the store.
    void StoreSave(const GameHeaderId& header, const std::string& image,
                   const std::string& saveName = "My save") {
        SaveRecord record;
        record.version = kSaveVersionBackup;
        record.gameName = "KX DEMO GAME";
        record.saveName = saveName;
        // The data is the 20 header bytes followed by the image, so an 8192-byte image makes 8212
        // data bytes.
        record.data.assign(header.begin(), header.end());
        record.data.insert(record.data.end(), image.begin(), image.end());
        // The file is named after saveName, so two calls with the same name write the same file.
        std::string path = dir_.File(saveName + ".qbs");
        // An ASSERT in a void helper only returns from the helper; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(WriteSaveFile(path, record));
        store_.AddSaveFile(path);
    }

    // Collects the text payloads of WM_PROGRESS_TEXT messages in the order they were posted;
    // any_cast throws if a payload is not a std::string.
    std::vector<std::string> ProgressTexts() const {
        std::vector<std::string> texts;
        for (const WindowMessage& message : progress_.History()) {
            if (message.id == WM_PROGRESS_TEXT) {
                texts.push_back(std::any_cast<std::string>(message.payload));
            }
        }
        return texts;
    }

    TempDir dir_;
    std::string oldProgramDirectory_;
    ScriptedPrompt prompt_;
    DeviceLink link_;
    MessageQueue notify_;
    MessageQueue progress_;
    SaveStore store_;
    // Result fields the workers fill through the params pointers: stored_ holds the backup's path,
    // restored_ whether the restore went through, kept_ the path of the save kept before a
    // restore.
    std::string stored_;
    bool restored_ = false;
    std::string kept_;
    // Stays NotDone unless a restore runs with verify set.
    RestoreCheck check_ = RestoreCheck::NotDone;
};

TEST_F(SaveTransfer, ABackupOfAn8KiBSaveIsStoredWithItsHeader) {
    CartState state = DefaultCartState();
    state.save = Pattern(8192, 3);
    CartSim sim({}, &state);
    BackUp();

    ASSERT_FALSE(stored_.empty());
    EXPECT_EQ(stored_.rfind(SavedGamesDirectory(), 0), 0u) << stored_;
    // The file name must carry the prefix in the pattern and end in six digits before ".qbs".
    EXPECT_TRUE(std::regex_match(stored_, std::regex(".*/KXDEMOGASave.*[0-9]{6}\\.qbs")))
        << stored_;
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(stored_, record));
    // 8192 save bytes plus the 20 header bytes give 8212.
    EXPECT_EQ(record.dataLength, 8212u);
    EXPECT_EQ(record.version, 0x000F0000u);
    EXPECT_EQ(record.gameName, "KX DEMO GAME");
    EXPECT_TRUE(std::regex_match(record.saveName, std::regex("Save.+ [0-9]{2}")))
        << record.saveName;
    EXPECT_TRUE(record.notes.empty());
    EXPECT_TRUE(std::equal(state.gameHeader.begin(), state.gameHeader.end(), record.data.begin()));
    // From offset 20 on, the stored data is the cartridge's save byte for byte.
    EXPECT_EQ(std::string(record.data.begin() + 20, record.data.end()), state.save);

    ASSERT_EQ(store_.games.size(), 1u);
    EXPECT_EQ(store_.games[0].saves[0].path, stored_);
    // The store's byte total counts the single 8212-byte file.
    EXPECT_EQ(store_.totalBytes, 8212u);

    // One progress text for each 1024 bytes: 8192 / 1024 = 8 texts, numbered 0 to 7, so the last
    // one shows 7 and never 8.
    std::vector<std::string> texts = ProgressTexts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts.front(), "Reading save..\n0 / 8K done..");
    EXPECT_EQ(texts.back(), "Reading save..\n7 / 8K done..");
    std::vector<WindowMessage> history = progress_.History();
    EXPECT_EQ(history.back().id, WM_PROGRESS_POS);
    // The last position is 7 * 1024 = 7168 of 8192, in step with the last text.
    EXPECT_EQ(history.back().wParam, 7168u);
    EXPECT_EQ(history.back().lParam, 8192);
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Two backups run one after the other, most likely within one second, must not overwrite each
// other; both files must still exist.
TEST_F(SaveTransfer, TwoBackupsInTheSameSecondGetTheirOwnFiles) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    BackUp();
    std::string first = stored_;
    BackUp();
    ASSERT_FALSE(stored_.empty());
    EXPECT_NE(first, stored_);
    EXPECT_TRUE(FileExists(first));
    EXPECT_TRUE(FileExists(stored_));
}

TEST_F(SaveTransfer, ABackupThatFindsNoUsableSaveStoresNothing) {
    struct Case {
        std::vector<std::string> flags;
        int message;  // 0: none
    };
    // Each flag makes the simulator fail in a different way. The first two cases expect one string
    // resource, by the id passed to LoadString, and the last two expect no prompt at all.
    for (const Case& c : {Case{{"--no-save"}, 383}, Case{{"--unsupported-save"}, 382},
                          Case{{"--no-game"}, 0}, Case{{"--refuse", "17"}, 0}}) {
        CartSim sim(c.flags);
        // prompt_ gathers across iterations, so it is cleared for each case.
        prompt_.Clear();
        BackUp();
        EXPECT_TRUE(stored_.empty()) << c.flags[0];
        EXPECT_TRUE(store_.games.empty()) << c.flags[0];
        // The saved-games directory may be missing, or present and empty, but it must hold no
        // entry.
        EXPECT_FALSE(IsDirectory(SavedGamesDirectory()) &&
                     std::filesystem::directory_iterator(SavedGamesDirectory()) !=
                         std::filesystem::directory_iterator())
            << c.flags[0];
        if (c.message) {
            EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(c.message)});
        } else {
            EXPECT_EQ(prompt_.Count(), 0u) << c.flags[0];
        }
    }
}

TEST_F(SaveTransfer, ABackupCutOffMidwayShows384AndStoresNothing) {
    CartState state = DefaultCartState();
    CartSim sim({"--stop-after", "100"}, &state);
    // The shorter read timeout makes the simulator's cut show up within 300 ms per read.
    link_.readTimeoutMs = 300;
    BackUp();
    EXPECT_TRUE(prompt_.SawId(384));
    EXPECT_TRUE(stored_.empty());
    EXPECT_TRUE(store_.games.empty());
}

TEST_F(SaveTransfer, ARestoreAskedForWritesTheImageAfterTheHeaderCheck) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    std::string image = Pattern(8192, 9);
    StoreSave(state.gameHeader, image);
    // The scripted answer is queued before the worker asks its question.
    prompt_.Answer(IDYES);
    Restore(0, 0);

    EXPECT_TRUE(restored_);
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text,
              "Do you wish to restore\n\nGame :'KX DEMO GAME'\nSave : 'My save'\n\n(This will "
              "erase the current game-save..)");
    // The low four bits of a message-box type hold the button set, so masking with 0xF isolates
    // MB_YESNO.
    EXPECT_EQ(prompt_.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
    EXPECT_NE(prompt_.Shown()[0].type & MB_DEFBUTTON2, 0u) << "Enter answers No";
    std::vector<std::string> host = HostLines(sim.Trace());
    // Four lines fetch the header, one sends the write command and one the length, then 8192 / 8 =
    // 1024 eight-byte data packets follow.
    ASSERT_EQ(host.size(), 4u + 1 + 1 + 1024);
    EXPECT_EQ(host[0], "4342571500000000");
    EXPECT_EQ(host[4], "4342571800000000");
    EXPECT_EQ(host[5], "0020000000000000") << "L = 8192, word 1 = 0";
    std::vector<std::string> texts = ProgressTexts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts.front(), "Writing save..\n0 / 8K done..");
    EXPECT_EQ(texts.back(), "Writing save..\n7 / 8K done..");
    sim.Stop();
    EXPECT_EQ(sim.State().save, image);
}

TEST_F(SaveTransfer, ARestoreStopsBeforeAnyWriteWhenTheGameDiffersOrTheUserSaysNo) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    // "Other" is stored first, so saves[0] holds another game's header and saves[1] the matching
    // one. Both are listed under one game because StoreSave gives every record the same game name.
    StoreSave(MakeGameHeader("OTHER GAME", 42), Pattern(8192, 1), "Other");
    StoreSave(state.gameHeader, Pattern(8192, 2), "Same");
    ASSERT_EQ(store_.games.size(), 1u);
    ASSERT_EQ(store_.games[0].saves.size(), 2u);

    // The headers differ: resource 375 is shown and the write command is never sent.
    Restore(0, 0);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(375)});
    EXPECT_FALSE(SentCommand(sim, "4342571800000000"));

    prompt_.Clear();
    prompt_.Answer(IDNO);
    // The trace length before this restore, so only this restore's traffic is counted.
    size_t before = HostLines(sim.Trace()).size();
    Restore(0, 1);
    EXPECT_EQ(prompt_.Count(), 1u);
    EXPECT_FALSE(restored_);
    std::vector<std::string> host = HostLines(sim.Trace());
    EXPECT_EQ(host.size(), before + 4) << "the header fetch and nothing after it";
    EXPECT_FALSE(SentCommand(sim, "4342571800000000"));
    sim.Stop();
    EXPECT_EQ(sim.State().save, state.save);
}

TEST_F(SaveTransfer, APretendingCartridgeIsReportedAndTheImageStillSent) {
    CartState state = DefaultCartState();
    CartSim sim({"--pretend-restore"}, &state);
    StoreSave(state.gameHeader, Pattern(8192, 5));
    prompt_.Answer(IDYES);
    Restore(0, 0);
    EXPECT_TRUE(prompt_.Saw("Faking gamesave restoration!"));
    EXPECT_TRUE(restored_);
    // The header fetch (4 lines), two lines where a plain restore sends the command and the
    // length, then all 1024 data packets. The cartridge keeps its old save, yet the restore counts
    // as done.
    EXPECT_EQ(HostLines(sim.Trace()).size(), 4u + 2 + 1024);
    sim.Stop();
    EXPECT_EQ(sim.State().save, state.save);
}

TEST_F(SaveTransfer, AnImageThatEndsInsideAPacketIsPaddedAsErasedMemory) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    StoreSave(state.gameHeader, std::string(13, 'A'));
    prompt_.Answer(IDYES);
    Restore(0, 0);
    std::vector<std::string> host = HostLines(sim.Trace());
    // 13 bytes fill one eight-byte packet and five bytes of a second, so two data packets follow
    // the four header lines, the command and the length. The last three bytes of the second packet
    // are 0xff.
    ASSERT_EQ(host.size(), 4u + 2 + 2);
    // The length packet carries 13.
    EXPECT_EQ(host[5], "0d00000000000000");
    EXPECT_EQ(host[7], "4141414141ffffff");
}

TEST_F(SaveTransfer, ARestoreWithoutAUsableSaveNeverReachesTheCartridge) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    // Data shorter than the 20 identification bytes: nothing to compare, nothing to write.
    SaveRecord shortRecord;
    shortRecord.version = kSaveVersionBackup;
    shortRecord.gameName = "KX DEMO GAME";
    shortRecord.saveName = "Short";
    shortRecord.data.assign(19, 'x');
    ASSERT_TRUE(WriteSaveFile(dir_.File("short.qbs"), shortRecord));
    store_.AddSaveFile(dir_.File("short.qbs"));
    Restore(0, 0);
    // Resource 258 reports the short record before any cartridge traffic.
    EXPECT_TRUE(prompt_.SawId(258));

    // Indices outside the store, and a file that has gone since the store was filled.
    prompt_.Clear();
    // With one game holding one save, game 1 and save 1 are out of range, and -1 is below the
    // range; none of these restores shows a prompt.
    Restore(1, 0);
    Restore(0, 1);
    Restore(-1, -1);
    EXPECT_EQ(prompt_.Count(), 0u);
    std::filesystem::remove(dir_.File("short.qbs"));
    Restore(0, 0);
    // ReadSaveFile fails on the removed file and shows its one message.
    EXPECT_EQ(prompt_.Count(), 1u) << "the reader's own message";
    EXPECT_FALSE(restored_);
    // No restore in this test reached the cartridge.
    EXPECT_TRUE(sim.Trace().empty());
}

TEST_F(SaveTransfer, ARestoreCutOffMidwayShows384) {
    CartState state = DefaultCartState();
    CartSim sim({"--stop-after", "200"}, &state);
    link_.readTimeoutMs = 300;
    StoreSave(state.gameHeader, Pattern(8192, 7));
    prompt_.Answer(IDYES);
    Restore(0, 0);
    EXPECT_TRUE(prompt_.SawId(384));
    EXPECT_FALSE(restored_);
}

TEST_F(SaveTransfer, ARestoreKeepsTheCartridgesPreviousSaveFirst) {
    CartState state = DefaultCartState();
    state.save = Pattern(8192, 11);
    CartSim sim({}, &state);
    std::string image = Pattern(8192, 12);
    StoreSave(state.gameHeader, image);
    prompt_.Answer(IDYES);
    RestoreWith(0, 0, true, false);

    EXPECT_TRUE(restored_);
    ASSERT_EQ(prompt_.Count(), 1u);
    // With backupFirst set, the question uses the named keep text, filled in with the game name
    // and the save name.
    EXPECT_EQ(prompt_.Texts()[0], FormatText(NamedString("RestoreSaveKeepQuestion").c_str(),
                                             "KX DEMO GAME", "My save"));
    ASSERT_FALSE(kept_.empty());
    EXPECT_EQ(kept_.rfind(SavedGamesDirectory(), 0), 0u) << kept_;
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(kept_, record));
    // The kept file holds the save as it was before the write (seed 11), not the image written
    // (seed 12).
    EXPECT_EQ(std::string(record.data.begin() + 20, record.data.end()), state.save)
        << "the previous save, byte for byte";
    EXPECT_TRUE(std::equal(state.gameHeader.begin(), state.gameHeader.end(), record.data.begin()));
    EXPECT_EQ(record.version, kSaveVersionBackup);
    EXPECT_TRUE(std::regex_match(record.saveName, std::regex("Save.+ [0-9]{2}")));
    ASSERT_EQ(store_.games.size(), 1u);
    EXPECT_EQ(store_.games[0].saves.size(), 2u) << "listed at once";
    // verify was false, so no read-back took place.
    EXPECT_EQ(check_, RestoreCheck::NotDone);
    sim.Stop();
    EXPECT_EQ(sim.State().save, image);
}

TEST_F(SaveTransfer, AKeptSaveThatCannotBeMadeStopsTheRestoreUnlessThereIsNone) {
    struct Case {
        std::vector<std::string> flags;
        bool written;     // the restore went on to write
        const char* why;  // the named reason told, or null
    };
    // An empty cartridge has nothing to keep, and the restore still writes. An unsupported save or
    // a refused command stops the restore, with a named reason shown after "RestoreKeepFailed".
    for (const Case& c : {Case{{"--no-save"}, true, nullptr},
                          Case{{"--unsupported-save"}, false, "RestoreKeepUnsupported"},
                          Case{{"--refuse", "17"}, false, "RestoreKeepRefused"}}) {
        CartState state = DefaultCartState();
        CartSim sim(c.flags, &state);
        // A fresh store for each case, so a count of one shows that no kept save was added.
        store_ = SaveStore();
        StoreSave(state.gameHeader, Pattern(8192, 13));
        prompt_.Clear();
        prompt_.Answer(IDYES);
        RestoreWith(0, 0, true, false);
        EXPECT_EQ(restored_, c.written) << c.flags[0];
        EXPECT_EQ(SentCommand(sim, "4342571800000000"), c.written) << c.flags[0];
        EXPECT_TRUE(kept_.empty()) << c.flags[0];
        EXPECT_EQ(store_.SaveCount(), 1) << c.flags[0];
        if (c.why) {
            EXPECT_TRUE(prompt_.Saw(NamedString("RestoreKeepFailed") + "\n" + NamedString(c.why)))
                << c.flags[0];
        } else {
            // Only the restore question, and no failure message.
            EXPECT_EQ(prompt_.Count(), 1u) << "the question alone: " << c.flags[0];
        }
    }
}

TEST_F(SaveTransfer, AVerifiedRestoreReadsTheSaveBackAndComparesIt) {
    struct Case {
        std::vector<std::string> flags;
        RestoreCheck check;
    };
    // A pretending cartridge keeps its old save (seed 14) while seed 15 was written. The two
    // patterns differ from byte 0 on (14 against 15), which is the first differing byte the
    // message names.
    for (const Case& c :
         {Case{{}, RestoreCheck::Matched}, Case{{"--pretend-restore"}, RestoreCheck::Differed}}) {
        CartState state = DefaultCartState();
        state.save = Pattern(8192, 14);
        CartSim sim(c.flags, &state);
        store_ = SaveStore();
        StoreSave(state.gameHeader, Pattern(8192, 15));
        prompt_.Clear();
        prompt_.Answer(IDYES);
        RestoreWith(0, 0, false, true);
        EXPECT_TRUE(restored_);
        EXPECT_EQ(check_, c.check);
        // Starts-with test, since the message may go on after this prefix.
        bool told = false;
        for (const std::string& text : prompt_.Texts()) {
            told = told || text.rfind(
                               "The game-save read back from the game cartridge differs "
                               "from the one written (first at byte 0 of 8192)",
                               0) == 0;
        }
        EXPECT_EQ(told, c.check == RestoreCheck::Differed);
        std::vector<std::string> texts = ProgressTexts();
        // The read-back posts its own progress texts, eight of them as for the write.
        EXPECT_EQ(texts.back(), "Checking save..\n7 / 8K done..");
    }
}

// A link cut once the cartridge has begun to take the image leaves the game's save part old,
// part new: the user is told so, beside the usual failure. A cut before that says no such thing.
TEST_F(SaveTransfer, ARestoreCutAfterWritingBeganSaysTheSaveMayBeHalfWritten) {
    struct Case {
        int stopAfter;
        bool halfWritten;
    } cases[] = {{2, false}, {200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        CartState state = DefaultCartState();
        CartSim sim({"--stop-after", std::to_string(c.stopAfter)}, &state);
        // The shorter timeout makes each cut show up within 300 ms.
        link_.readTimeoutMs = 300;
        store_ = SaveStore();
        prompt_.Clear();
        StoreSave(state.gameHeader, Pattern(8192, 7));
        prompt_.Answer(IDYES);
        Restore(0, 0);
        EXPECT_TRUE(prompt_.SawId(384));
        EXPECT_EQ(prompt_.Saw(NamedString("RestoreCutHalfWritten")), c.halfWritten);
        EXPECT_FALSE(restored_);
    }
}

// A backup takes a save name no other save of the game holds, even one of the same second and
// number, so that every stored save stays listed.
TEST_F(SaveTransfer, ABackupGetsASaveNameNoOtherSaveOfTheGameHas) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    ASSERT_TRUE(MakeSavedGamesDirectory());
    std::set<std::string> planted;
    // Plants every name BackupSaveName gives for this second and the next three with numbers 0 to
    // 99, 4 * 100 = 400 files, so the backup can take none of those names.
    const std::time_t now = std::time(nullptr);
    for (std::time_t when = now; when < now + 4; ++when) {
        for (unsigned number = 0; number < 100; ++number) {
            SaveRecord record;
            record.version = kSaveVersionBackup;
            record.gameName = "KX DEMO GAME";
            record.saveName = BackupSaveName(when, number);
            record.data.assign(state.gameHeader.begin(), state.gameHeader.end());
            // Magic and checksum are set by hand because the record goes through SerializeSaveFile
            // and is written directly.
            record.magic = kSaveMagic;
            // The data holds only the 20 header bytes, with no save image.
            record.checksum = SaveChecksum(record.data.data(), record.data.size());
            planted.insert(record.saveName);
            // planted.size() numbers the files 1 to 400 as the names are added.
            test::WriteFileOrFail(
                SavedGamesDirectory() + "planted" + std::to_string(planted.size()) + ".qbs",
                SerializeSaveFile(record));
        }
    }
    BackUp();
    ASSERT_FALSE(stored_.empty());
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(stored_, record));
    EXPECT_EQ(planted.count(record.saveName), 0u) << record.saveName;
}

TEST(SaveTransferName, TheSaveNameIsDateTimeAndTwoDigits) {
    std::string name = BackupSaveName(0, 107);
    EXPECT_EQ(name.rfind("Save", 0), 0u);
    // Only the number's last two digits are kept: 107 gives " 07".
    EXPECT_EQ(name.substr(name.size() - 3), " 07");
    EXPECT_GT(name.size(), 10u) << "a date and a time: " << name;
}

}  // namespace
}  // namespace kx
