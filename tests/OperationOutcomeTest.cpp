// How the cartridge operations end when the cartridge refuses or falls silent: each returns an
// outcome that says so (refused or failed, with the sentence the window shows), never done, and
// the store and the cartridge stay as they were.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "link/CartState.h"
#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "link/FirmwareFile.h"
#include "link/FirmwareUpgrade.h"
#include "link/SaveTransfer.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/CartSim.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::CartSim;
using test::ScriptedPrompt;
using test::TempDir;

class OperationOutcome : public ::testing::Test {
  protected:
    // The old ProgramDirectory is captured in the initializer list before the body points it at
    // the fresh temporary directory, and the destructor puts it back, so each test's program files
    // go under its own directory.
    OperationOutcome() : oldProgramDirectory_(ProgramDirectory) { ProgramDirectory = dir_.Path(); }
    ~OperationOutcome() override { ProgramDirectory = oldProgramDirectory_; }

    // A store holding one save of the virtual cartridge's inserted game.
    void PutSave() {
        // The record's data is the inserted game's header followed by 8192 bytes of 0x5A, so the
        // store's single save belongs to the game the simulated cartridge reports.
        SaveRecord record;
        record.version = kSaveVersionBackup;
        record.gameName = "KX DEMO GAME";
        record.saveName = "Slot";
        const GameHeaderId header = DefaultCartState().gameHeader;
        record.data.assign(header.begin(), header.end());
        // For example, data ends up kGameHeaderIdSize + 8192 bytes long; a working restore reports
        // 8192 bytes, the image alone without the header.
        record.data.resize(kGameHeaderIdSize + 8192, 0x5A);
        ASSERT_TRUE(WriteSaveFile(dir_.File("slot.qbs"), record));
        store_.AddSaveFile(dir_.File("slot.qbs"));
        // Exactly one game with one save, so Restore's indices 0 and 0 select it.
        ASSERT_EQ(store_.games.size(), 1u);
    }

    // Runs the restore of save 0 of game 0 from store_ over link_ on the calling thread and hands
    // back its outcome; PutSave must have run first or the indices point at nothing.
    SaveRestoreOutcome Restore() {
        SaveRestoreParams params;
        params.gameIndex = 0;
        params.saveIndex = 0;
        params.store = &store_;
        params.link = &link_;
        return SaveRestoreWorker(params);
    }

    TempDir dir_;
    std::string oldProgramDirectory_;
    ScriptedPrompt prompt_;
    DeviceLink link_;
    SaveStore store_;
};

// Each case starts a simulator with its flags, runs a backup into an empty store and expects a
// refusal whose notice is the named string, with no file path, nothing stored and no question
// asked.
TEST_F(OperationOutcome, ABackupTheCartridgeRefusesSaysWhyAndStoresNothing) {
    struct Case {
        std::vector<std::string> flags;
        const char* words;
    };
    const std::vector<Case> cases = {
        {{"--no-game"}, "BackupNoGame"},
        {{"--refuse", "17"}, "BackupReadRefused"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the case's first flag so the two cases can be told apart.
        SCOPED_TRACE(c.flags[0]);
        CartSim sim(c.flags);
        SaveStore store;
        SaveBackupParams params;
        params.store = &store;
        params.link = &link_;
        const SaveBackupOutcome outcome = SaveBackupWorker(params);
        EXPECT_EQ(outcome.ending, Ending::Refused);
        // told stays false and no prompt is shown: the refusal reaches the user only through
        // outcome.notice.
        EXPECT_FALSE(outcome.told);
        EXPECT_EQ(outcome.notice, NamedString(c.words));
        EXPECT_TRUE(outcome.path.empty());
        EXPECT_TRUE(store.games.empty());
        EXPECT_EQ(prompt_.Count(), 0u);
    }
}

// A working backup is Done, names the file it wrote, adds exactly one game to the store, and its
// game and save names are the ones the store now holds.
TEST_F(OperationOutcome, ABackupThatWorksSaysWhichSaveItStored) {
    CartSim sim;
    SaveStore store;
    SaveBackupParams params;
    params.store = &store;
    params.link = &link_;
    const SaveBackupOutcome outcome = SaveBackupWorker(params);
    ASSERT_TRUE(outcome.Done());
    EXPECT_FALSE(outcome.path.empty());
    ASSERT_EQ(store.games.size(), 1u);
    EXPECT_EQ(outcome.gameName, store.games[0].gameName);
    EXPECT_EQ(outcome.saveName, store.games[0].saves[0].saveName);
    // The notice is formatted with the save name first and the game name second.
    EXPECT_EQ(outcome.notice, FormatText(NamedString("SaveBackedUpNotice").c_str(),
                                         outcome.saveName.c_str(), outcome.gameName.c_str()));
}

TEST_F(OperationOutcome, ARestoreTheCartridgeRefusesSaysWhyAndLeavesTheSave) {
    PutSave();
    struct Case {
        std::vector<std::string> flags;
        int answers;  // questions answered Yes before the refusal
        const char* words;
    };
    const std::vector<Case> cases = {
        {{"--no-game"}, 0, "RestoreNoGame"},
        {{"--refuse", "18"}, 1, "RestoreWriteRefused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags[0]);
        // The starting state is kept here so the cartridge's save can be compared with it after
        // the run.
        CartState state = DefaultCartState();
        CartSim sim(c.flags, &state);
        // Cleared per case so questions counted and answers queued in one case do not carry over
        // to the next.
        prompt_.Clear();
        for (int i = 0; i < c.answers; ++i) {
            prompt_.Answer(IDYES);
        }
        const SaveRestoreOutcome outcome = Restore();
        EXPECT_EQ(outcome.ending, Ending::Refused);
        EXPECT_FALSE(outcome.told);
        EXPECT_EQ(outcome.notice, NamedString(c.words));
        EXPECT_EQ(outcome.bytes, 0u);
        // Exactly as many questions as were answered: no further question follows the refusal.
        EXPECT_EQ(prompt_.Count(), static_cast<size_t>(c.answers));
        // The simulator is stopped first, then its final save is compared with the copy taken
        // before it started.
        sim.Stop();
        EXPECT_EQ(sim.State().save, state.save) << "the game's save is unchanged";
    }
}

// One Yes answers the restore's confirmation; bytes is 8192, the image PutSave wrote, without the
// header.
TEST_F(OperationOutcome, ARestoreThatWorksSaysWhatItRestored) {
    PutSave();
    CartSim sim;
    prompt_.Answer(IDYES);
    const SaveRestoreOutcome outcome = Restore();
    ASSERT_TRUE(outcome.Done());
    EXPECT_EQ(outcome.bytes, 8192u);
    EXPECT_EQ(outcome.notice,
              FormatText(NamedString("SaveRestoredNotice").c_str(), "Slot", "KX DEMO GAME"));
}

TEST_F(OperationOutcome, AWriteOfTheListTheCartridgeRefusesKeepsItsOldList) {
    CartState state = DefaultCartState();
    // The cartridge starts with one extra game, Zelda, so its list can be checked afterwards.
    state.games.push_back(CartGame{"Zelda", {CartCheat{1, "Hearts", {0x1234}}}});
    CartSim sim({"--refuse", "13"}, &state);
    CodeLibrary library;
    int32_t listRead = 0;
    int32_t linkStatus = 0;
    CodeTransferParams params;
    params.library = &library;
    params.listRead = &listRead;
    params.linkStatus = &linkStatus;
    params.link = &link_;
    // The list is read first, which works, so the library holds the cartridge's games before
    // Meadow Farm is added and the write of the enlarged list is refused.
    ASSERT_TRUE(ReadCodeListWorker(params).Done());
    Cheat cheat;
    cheat.name = "Seeds";
    cheat.codes = {"00000001"};
    library.AddCheat("Meadow Farm", cheat);
    const CodeListOutcome outcome = WriteCodeListWorker(params);
    EXPECT_EQ(outcome.ending, Ending::Refused);
    EXPECT_FALSE(outcome.told);
    EXPECT_EQ(outcome.notice, NamedString("CodeListWriteRefused"));
    EXPECT_EQ(prompt_.Count(), 0u);
    sim.Stop();
    // The same number of games with Zelda still last: nothing was appended to the cartridge's
    // list.
    ASSERT_EQ(sim.State().games.size(), state.games.size());
    EXPECT_EQ(sim.State().games.back().name, "Zelda");
}

TEST_F(OperationOutcome, AFlashThatBreaksOffSaysHowFarItGotAndWhatToDo) {
    const std::string path = dir_.File("rom.kxu");
    // The file holds a whole packed image of kFirmwareImageSize bytes, so its length is accepted
    // and any failure comes from the link.
    test::WriteFileOrFail(path, PackFirmwareFile(FirmwareImage(kFirmwareImageSize, 0x42)));
    struct Case {
        std::vector<std::string> flags;
        bool halfWritten;
    };
    const std::vector<Case> cases = {
        {{"--no-cartridge"}, false},
        {{"--stop-after", "100"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags[0]);
        CartState state = DefaultCartState();
        CartSim sim(c.flags, &state);
        prompt_.Clear();
        FirmwareFlashOutcome outcome;
        FirmwareFlashStart start;
        start.link = &link_;
        start.outcome = &outcome;
        std::thread worker;
        // A true result means the worker thread was started; joining it waits until it has filled
        // outcome.
        ASSERT_TRUE(ReadAndFlashFirmware(path, start, worker));
        worker.join();
        EXPECT_EQ(outcome.ending, Ending::Failed);
        EXPECT_FALSE(outcome.told);
        EXPECT_EQ(prompt_.Count(), 0u) << "no question: the image never arrived whole";
        if (c.halfWritten) {
            EXPECT_GT(outcome.dataPacketsSent, 0u);
            EXPECT_LT(outcome.dataPacketsSent, kFirmwareImageSize / 8);
            EXPECT_EQ(outcome.notice, FlashBrokeOffText(path));
        } else {
            EXPECT_EQ(outcome.dataPacketsSent, 0u);
            EXPECT_EQ(outcome.notice, NamedString("FirmwareNotReached"));
        }
        sim.Stop();
        // In both cases the cartridge's firmware version is the one it started with.
        EXPECT_EQ(sim.State().firmwareVersion, state.firmwareVersion);
    }
}

TEST_F(OperationOutcome, AFirmwareFileOfTheWrongLengthIsRefusedInWords) {
    // start.link is left unset: the file is refused on its length before any link is needed.
    const std::string path = dir_.File("short.kxu");
    test::WriteFileOrFail(path, "too short");
    FirmwareFlashOutcome outcome;
    FirmwareFlashStart start;
    start.outcome = &outcome;
    std::thread worker;
    EXPECT_FALSE(ReadAndFlashFirmware(path, start, worker));
    // No thread was started, so there is nothing to join.
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(outcome.ending, Ending::Refused);
    EXPECT_EQ(outcome.notice, FormatText(NamedString("FirmwareWrongLength").c_str(), path.c_str()));
}

}  // namespace
}  // namespace kx
