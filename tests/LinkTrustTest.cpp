// What the host does not take on trust from the cartridge or from a save file, end to end against
// kobaltrix-cartsim: counts beyond what the code area or a save memory can hold, a list the
// library cannot mirror, a save that no game cartridge could have given, and code lines longer
// than a code word.

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "codes/CodeFile.h"
#include "link/CodeListTransfer.h"
#include "link/SaveTransfer.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::CartSim;
using test::ScriptedPrompt;
using test::TempDir;

constexpr std::chrono::seconds kWait{60};
const char kWriteCodeList[] = "H> 4342571300000000";
const char kWriteSave[] = "H> 4342571800000000";

bool TraceHas(const CartSim& sim, const std::string& line) {
    for (const std::string& seen : sim.Trace()) {
        if (seen == line) {
            return true;
        }
    }
    return false;
}

Cheat MakeCheat(std::string name, std::vector<std::string> codes) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = std::move(codes);
    return cheat;
}

class LinkTrust : public ::testing::Test {
  protected:
    LinkTrust() : oldProgramDirectory_(ProgramDirectory) { ProgramDirectory = dir_.Path(); }
    ~LinkTrust() override { ProgramDirectory = oldProgramDirectory_; }

    CodeTransferParams ListParams() {
        CodeTransferParams params;
        params.notify = &notify_;
        params.library = &library_;
        params.listRead = &listRead_;
        params.linkStatus = &linkStatus_;
        params.written = &written_;
        params.shortfall = &shortfall_;
        params.link = &link_;
        return params;
    }

    // Runs a worker as a page does. A worker that never ends (a read that believes whatever the
    // cartridge claims) is cut off by stopping the cartridge, and the test fails.
    template <typename Start, typename Params>
    void RunWorker(Start start, Params params, CartSim& sim) {
        std::thread worker = start(params);
        std::optional<WindowMessage> done = notify_.WaitFor(WM_WORKER_DONE, kWait);
        if (!done) {
            sim.Kill();
        }
        worker.join();
        EXPECT_TRUE(done.has_value()) << "the worker did not end";
        EXPECT_FALSE(link_.IsOpen());
    }
    void ReadList(CartSim& sim) { RunWorker(&StartCodeListRead, ListParams(), sim); }
    void WriteList(CartSim& sim) { RunWorker(&StartCodeListWrite, ListParams(), sim); }

    TempDir dir_;
    std::string oldProgramDirectory_;
    ScriptedPrompt prompt_;
    DeviceLink link_;
    MessageQueue notify_;
    CodeLibrary library_;
    int32_t listRead_ = 0;
    int32_t linkStatus_ = 0;
    bool written_ = false;
    CartListShortfall shortfall_;
};

// ---- A cartridge that reports more than its code area or a save memory can hold.

TEST_F(LinkTrust, ACodeListLargerThanTheCodeAreaIsBrokenOffWith384) {
    CartState oneCheat = DefaultCartState();
    oneCheat.games.push_back(CartGame{"Zelda", {CartCheat{1, "Hearts", {0x1234}}}});
    struct Case {
        std::vector<std::string> flags;
        const CartState* state;
    };
    const CartState empty = DefaultCartState();
    for (const Case& c : {
             Case{{"--claim-games", "4294967295"}, &empty},  // four billion games
             Case{{"--claim-games", "31745"}, &empty},       // one more than the area holds
             Case{{"--claim-cheats", "4000000000"}, &oneCheat},
             Case{{"--claim-words", "65535"}, &oneCheat},
             // Counts that each fit, read on into replies that keep claiming more.
             Case{{"--claim-games", "30000"}, &empty},
             Case{{"--claim-games", "2", "--claim-cheats", "31000"}, &oneCheat},
         }) {
        SCOPED_TRACE(c.flags[0] + " " + c.flags[1]);
        CartSim sim(c.flags, c.state);
        prompt_.Clear();
        ReadList(sim);
        EXPECT_EQ(listRead_, 0);
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(384)});
        size_t kept = 0;
        for (const CodeGame& game : library_.Games()) {
            kept += 1 + game.cheats.size();
            for (const Cheat& cheat : game.cheats) {
                kept += cheat.codes.size();
            }
        }
        EXPECT_LE(kept, kMaxCodeListWords);
        EXPECT_LT(sim.Trace().size(), 2u * 40000) << "the read went on past the code area";
    }
}

TEST_F(LinkTrust, TheFullestListTheCodeAreaHoldsIsStillRead) {
    // One game, one cheat and as many code words as the virtual cartridge takes in its area.
    CartState state = DefaultCartState();
    CartCheat cheat{0, "Big", {}};
    uint32_t room = kCartridgeCodeAreaBytes - CodeSpaceUsage({CartGame{"G", {cheat}}});
    for (uint32_t i = 0; i < room / 4; ++i) {
        cheat.words.push_back(i);
    }
    state.games.push_back(CartGame{"G", {cheat}});
    CartSim sim({}, &state);
    ReadList(sim);
    EXPECT_EQ(listRead_, 1);
    ASSERT_EQ(library_.Games().size(), 1u);
    EXPECT_EQ(library_.Games()[0].cheats[0].codes.size(), cheat.words.size());
    EXPECT_EQ(prompt_.Count(), 0u);
}

// No game cartridge has such a save: the backup stores nothing and says so in its own words,
// not as a broken link (384).
TEST_F(LinkTrust, ABackupOfASaveLargerThanAnySaveMemoryStoresNothingAndSaysWhy) {
    for (const char* claimed : {"262152", "4294967295"}) {
        CartSim sim({"--claim-save-size", claimed});
        prompt_.Clear();
        std::string stored;
        SaveStore store;
        SaveBackupParams params;
        params.notify = &notify_;
        params.store = &store;
        params.link = &link_;
        params.storedPath = &stored;
        const SaveBackupOutcome outcome = SaveBackupWorker(params);
        EXPECT_EQ(outcome.ending, Ending::Failed) << claimed;
        EXPECT_FALSE(outcome.told);
        EXPECT_EQ(outcome.notice, FormatText(NamedString("BackupSizeImpossible").c_str(),
                                             static_cast<unsigned>(std::stoul(claimed))));
        EXPECT_NE(outcome.notice.find("no game cartridge has"), std::string::npos);
        EXPECT_NE(outcome.notice.find("nothing was stored"), std::string::npos);
        EXPECT_EQ(prompt_.Count(), 0u) << "no message 384";
        EXPECT_TRUE(notify_.WaitFor(WM_WORKER_DONE, kWait).has_value());
        EXPECT_FALSE(link_.IsOpen());
        EXPECT_TRUE(stored.empty());
        EXPECT_TRUE(outcome.path.empty());
        EXPECT_TRUE(store.games.empty());
    }
}

// ---- A list the library cannot mirror.

TEST_F(LinkTrust, AListTheLibraryCannotHoldIsNamedAndItsWriteAskedFor) {
    CartState state = DefaultCartState();
    state.games.push_back(CartGame{"Empty", {}});
    state.games.push_back(CartGame{"Zelda",
                                   {CartCheat{1, "Hearts", {0x1234}}, CartCheat{1, "    ", {0x2}},
                                    CartCheat{1, "Hearts", {0x1234}}}});
    CartSim sim({}, &state);
    ReadList(sim);
    ASSERT_EQ(listRead_, 1);
    EXPECT_EQ(CartridgeGameCount.load(), 2u);
    EXPECT_EQ(CartridgeCheatCount.load(), 3u);
    EXPECT_EQ(shortfall_.games, 1u);   // the empty game
    EXPECT_EQ(shortfall_.cheats, 2u);  // the blank name and the repeat
    EXPECT_EQ(ShortfallNote(shortfall_),
              "1 game(s) and 2 cheat(s) on your Kobaltrix cannot be shown here (empty games, "
              "cheats without a name, repeated cheats); writing to the cartridge removes them.");

    // An edit on the page, then its write: No (also the default) sends nothing at all.
    library_.AddCheat("Zelda", MakeCheat("Rupees", {"00000063"}));
    prompt_.Answer(IDNO);
    WriteList(sim);
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text, ShortfallQuestion(shortfall_));
    EXPECT_NE(prompt_.Shown()[0].text.find("1 game(s) and 2 cheat(s)"), std::string::npos);
    EXPECT_EQ(prompt_.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
    EXPECT_NE(prompt_.Shown()[0].type & MB_DEFBUTTON2, 0u) << "No is the default";
    EXPECT_FALSE(written_);
    EXPECT_FALSE(TraceHas(sim, kWriteCodeList));
    EXPECT_EQ(shortfall_.games, 1u);

    // Yes writes the list as it is; the cartridge then holds exactly it.
    prompt_.Answer(IDYES);
    WriteList(sim);
    EXPECT_TRUE(written_);
    EXPECT_FALSE(shortfall_.Any());
    prompt_.Clear();
    WriteList(sim);  // nothing left to lose: no question
    EXPECT_EQ(prompt_.Count(), 0u);
    sim.Stop();
    CartState kept = sim.State();
    ASSERT_EQ(kept.games.size(), 1u);
    EXPECT_EQ(kept.games[0].cheats.size(), 2u);
}

// ---- A save that no game cartridge could have given.

class UnusualSave : public LinkTrust {
  protected:
    // Stores a save of the inserted game and restores it, answering the questions in order.
    void Restore(CartSim& sim, const SaveRecord& record, std::vector<int> answers) {
        std::string path = dir_.File("save.qbs");
        test::WriteFileOrFail(path, SerializeSaveFile(record));
        SaveStore store;
        store.AddSaveFile(path);
        ASSERT_EQ(store.games.size(), 1u);
        for (int answer : answers) {
            prompt_.Answer(answer);
        }
        SaveRestoreParams params;
        params.notify = &notify_;
        params.gameIndex = 0;
        params.saveIndex = 0;
        params.store = &store;
        params.link = &link_;
        params.restored = &restored_;
        RunWorker(&StartSaveRestore, params, sim);
    }

    SaveRecord Record(const CartState& state, size_t imageSize, bool damaged) {
        SaveRecord record;
        record.magic = kSaveMagic;
        record.version = kSaveVersionBackup;
        record.gameName = "KX DEMO GAME";
        record.saveName = "Slot";
        record.data.assign(state.gameHeader.begin(), state.gameHeader.end());
        record.data.resize(kGameHeaderIdSize + imageSize, 'Q');
        record.dataLength = static_cast<uint32_t>(record.data.size());
        record.checksum = SaveChecksum(record.data.data(), record.data.size()) + (damaged ? 1 : 0);
        return record;
    }

    bool restored_ = false;
};

TEST_F(UnusualSave, IsRestoredOnlyWhenTheUserInsists) {
    struct Case {
        const char* what;
        size_t imageSize;
        bool damaged;
        std::string told;  // the start of the first question
    };
    for (const Case& c : {
             Case{"damaged", 8192, true,
                  "The game-save 'Slot' is damaged: its data does not match its checksum."},
             Case{"too large", kLargestSaveMemory + 8, false,
                  "The game-save 'Slot' holds 131080 bytes, more than the largest save memory "
                  "of a GBA cartridge (131072 bytes)."},
         }) {
        SCOPED_TRACE(c.what);
        CartState state = DefaultCartState();
        SaveRecord record = Record(state, c.imageSize, c.damaged);
        {
            CartSim sim({}, &state);
            prompt_.Clear();
            Restore(sim, record, {IDNO});
            ASSERT_EQ(prompt_.Count(), 1u);
            EXPECT_EQ(prompt_.Shown()[0].text.rfind(c.told, 0), 0u) << prompt_.Shown()[0].text;
            EXPECT_EQ(prompt_.Shown()[0].type & (0xF | MB_DEFBUTTON2),
                      static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2));
            EXPECT_FALSE(restored_);
            EXPECT_TRUE(sim.Trace().empty()) << "nothing reaches the cartridge";
        }
        CartSim sim({}, &state);
        prompt_.Clear();
        Restore(sim, record, {IDYES, IDYES});  // this question, then "Do you wish to restore"
        EXPECT_EQ(prompt_.Count(), 2u);
        EXPECT_TRUE(restored_);
        EXPECT_TRUE(TraceHas(sim, kWriteSave));
        sim.Stop();
        EXPECT_EQ(sim.State().save, std::string(state.save.size(), 'Q'));
    }
    // A sound save of the largest size asks nothing beyond the usual question.
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    prompt_.Clear();
    Restore(sim, Record(state, kLargestSaveMemory, false), {IDYES});
    EXPECT_EQ(prompt_.Count(), 1u);
    EXPECT_TRUE(restored_);
}

// ---- Code lines longer than a code word: the cartridge and both file layouts agree.

TEST_F(LinkTrust, ALineLongerThan32BitsIsTheSameWordOnTheCartridgeAndInFiles) {
    struct Line {
        const char* text;
        uint32_t word;
    };
    const Line lines[] = {
        {"123456789", 0xFFFFFFFF},   {"fffffffff0", 0xFFFFFFFF},
        {"0x123456789", 0xFFFFFFFF}, {"-123456789", 0xFFFFFFFF},
        {"12345678", 0x12345678},    {"0x1234", 0x1234},
        {"1234zz99999", 0x1234},     {"zz", 0},
        {"-1", 0xFFFFFFFF},          {"000000000012345678", 0x12345678},
    };
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    ReadList(sim);
    ASSERT_EQ(listRead_, 1);
    int n = 0;
    for (const Line& line : lines) {
        library_.AddCheat("Lines", MakeCheat("Line " + std::to_string(n++), {line.text}));
    }
    // Through a file of the current layout (which keeps the text) on its way to the cartridge.
    std::string current = WriteCodeFileBytes(library_, CodeFileLayout::Current);
    ASSERT_EQ(ReadCodeFileBytes(current, library_), CodeFileStatus::Ok);
    WriteList(sim);
    ASSERT_TRUE(written_);
    // And through the old layout, which stores the words themselves.
    CodeLibrary old;
    ASSERT_EQ(ReadCodeFileBytes(WriteCodeFileBytes(library_, CodeFileLayout::Old), old),
              CodeFileStatus::Ok);
    sim.Stop();
    CartState kept = sim.State();
    ASSERT_EQ(kept.games.size(), 1u);
    ASSERT_EQ(kept.games[0].cheats.size(), std::size(lines));
    ASSERT_EQ(old.Games()[0].cheats.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].text);
        EXPECT_EQ(kept.games[0].cheats[i].words, std::vector<uint32_t>{lines[i].word});
        EXPECT_EQ(old.Games()[0].cheats[i].codes,
                  std::vector<std::string>{CodeTextOfWord(lines[i].word)});
    }
}

}  // namespace
}  // namespace kx
