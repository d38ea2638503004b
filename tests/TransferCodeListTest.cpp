// The code-list read and write workers end to end against kobaltrix-cartsim: the list on the
// wire, the flag bits, the figures, the progress, and the failure paths.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/CodeListTransfer.h"
#include "link/DeviceWorker.h"
#include "res/Strings.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::CartSim;
using test::ScriptedPrompt;

// Bounds the wait for a worker's completion message, so a hung worker fails the test instead of
// blocking it.
constexpr std::chrono::seconds kWait{60};

Cheat MakeCheat(std::string name, std::vector<std::string> codes, uint32_t flags = 0) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = std::move(codes);
    cheat.flags = flags;
    return cheat;
}

// Collects the payloads of WM_PROGRESS_TEXT messages in order. std::any_cast throws if a payload
// is not a std::string.
std::vector<std::string> Texts(const MessageQueue& queue) {
    std::vector<std::string> texts;
    for (const WindowMessage& message : queue.History()) {
        if (message.id == WM_PROGRESS_TEXT) {
            texts.push_back(std::any_cast<std::string>(message.payload));
        }
    }
    return texts;
}

// Host lines of the trace only.
std::vector<std::string> HostLines(const std::vector<std::string>& trace) {
    // Keeps only the lines starting with "H> " and drops that prefix, leaving the hex of each host
    // packet.
    std::vector<std::string> lines;
    for (const std::string& line : trace) {
        if (line.rfind("H> ", 0) == 0) {
            lines.push_back(line.substr(3));
        }
    }
    return lines;
}

// The fixture owns every object a worker touches, and Params hands out pointers to them. The
// fixture must therefore outlive the worker, which Run ensures by joining before it returns.
class CodeListTransfer : public ::testing::Test {
  protected:
    CodeTransferParams Params() {
        CodeTransferParams params;
        params.notify = &notify_;
        params.progress = &progress_;
        params.library = &library_;
        params.listRead = &listRead_;
        params.linkStatus = &linkStatus_;
        params.link = &link_;
        params.written = &written_;
        return params;
    }

    // Runs a worker on its own thread as the page does and waits for its completion.
    void Run(std::thread (*start)(CodeTransferParams), uint64_t expectedCode) {
        std::thread worker = start(Params());
        // Waits for the completion message before joining, so a worker that never posts it fails
        // after kWait.
        std::optional<WindowMessage> done = notify_.WaitFor(WM_WORKER_DONE, kWait);
        worker.join();
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(done->wParam, expectedCode);
        // Every worker path, whether it succeeds or fails, must leave the link closed.
        EXPECT_FALSE(link_.IsOpen());
    }
    void Read() { Run(&StartCodeListRead, kCodeListReadDone); }
    void Write() { Run(&StartCodeListWrite, kCodeListWriteDone); }

    ScriptedPrompt prompt_;
    DeviceLink link_;
    MessageQueue notify_;
    MessageQueue progress_;
    CodeLibrary library_;
    int32_t listRead_ = 0;
    // Starts at 7 so a test can tell that a worker overwrote it, for example with -1.
    int32_t linkStatus_ = 7;
    bool written_ = false;
};

TEST_F(CodeListTransfer, AnEmptyCartridgeGivesAnEmptyReadList) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    // Stale library content and counts of 9 show that a read replaces both.
    library_.AddCheat("Old", MakeCheat("Stale", {"00000001"}));
    CartridgeGameCount = 9;
    CartridgeCheatCount = 9;
    Read();
    EXPECT_TRUE(library_.Games().empty());
    EXPECT_EQ(listRead_, 1);
    EXPECT_EQ(linkStatus_, -1);
    EXPECT_EQ(CartridgeGameCount.load(), 0u);
    EXPECT_EQ(CartridgeCheatCount.load(), 0u);
    EXPECT_EQ(CartridgeCodeSpaceUsage.load(), static_cast<int32_t>(CodeSpaceUsage({})));
    // Four host packets: the read command, one poll for the header, the usage command and one poll
    // for its value.
    EXPECT_EQ(HostLines(sim.Trace()),
              (std::vector<std::string>{"4342571200000000", "0000000000000000", "4342571b00000000",
                                        "0000000000000000"}));
    // A successful read shows no prompt.
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(CodeListTransfer, ReadingTakesNamesFlagsAndOddCountsAsTheCartridgeSendsThem) {
    CartState state = DefaultCartState();
    // 20 characters fill the whole name, so no NUL terminator is sent.
    CartGame game{"ABCDEFGHIJKLMNOPQRST", {}};  // a full 20-character name, no NUL
    game.cheats.push_back(CartCheat{0x80000003, "(M) Must be on", {0x11, 0xABCDEF01, 7}});
    game.cheats.push_back(CartCheat{0x40000001, "Bit 25", {0x02001234}});
    game.cheats.push_back(CartCheat{0, "Twice", {0x1234}});
    // These names differ only in case. The assertion below that 3 cheats are stored shows the read
    // treats them as one cheat.
    game.cheats.push_back(CartCheat{0, "twice", {0x1234}});
    state.games.push_back(game);
    state.games.push_back(CartGame{"Second", {CartCheat{0, "Plain", {0x22, 0x33}}}});
    CartSim sim({}, &state);
    Read();

    ASSERT_EQ(library_.Games().size(), 2u);
    const CodeGame first = library_.Games()[0];
    EXPECT_EQ(first.name, "ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(first.cheats.size(), 3u) << "identical cheats are stored once";
    EXPECT_EQ(first.cheats[0].name, "(M) Must be on");
    EXPECT_EQ(first.cheats[0].flags, 1u);
    EXPECT_EQ(first.cheats[0].codes,
              (std::vector<std::string>{"00000011", "abcdef01", "00000007"}));
    EXPECT_EQ(first.cheats[1].flags, 1u) << "bit 25 of the first word is the flag";
    EXPECT_EQ(first.cheats[1].codes, (std::vector<std::string>{"00001234"}));
    EXPECT_EQ(first.cheats[2].flags, 0u);
    EXPECT_EQ(library_.Games()[1].cheats[0].codes,
              (std::vector<std::string>{"00000022", "00000033"}));

    EXPECT_EQ(listRead_, 1);
    EXPECT_EQ(CartridgeGameCount.load(), 2u);
    EXPECT_EQ(CartridgeCheatCount.load(), 5u) << "both copies of the duplicate count";
    EXPECT_EQ(CartridgeCodeSpaceUsage.load(), static_cast<int32_t>(CodeSpaceUsage(state.games)));
    // Progress text is posted at every second cheat, at 0, 2 and 4 of 5.
    EXPECT_EQ(Texts(progress_), (std::vector<std::string>{"Downloading codelist..\n0 / 5 done..",
                                                          "Downloading codelist..\n2 / 5 done..",
                                                          "Downloading codelist..\n4 / 5 done.."}));
    std::vector<WindowMessage> history = progress_.History();
    // Each text is followed by a position message, 6 messages in all, so history[3] is the
    // position for 2 of 5.
    ASSERT_EQ(history.size(), 6u);
    EXPECT_EQ(history[3].id, WM_PROGRESS_POS);
    EXPECT_EQ(history[3].wParam, 2u);
    EXPECT_EQ(history[3].lParam, 5);
}

TEST_F(CodeListTransfer, AWrittenListIsWhatTheCartridgeKeepsAndReadsBack) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    CodeGame golden;
    golden.name = "Golden Sun";
    // The master cheat has an odd count of three codes. The flagged cheat has (m) at the end
    // rather than the start, and the last cheat has text that is not all hex.
    golden.cheats = {MakeCheat("(M) Master", {"0000000a", "0000000b", "0000000c"}),
                     MakeCheat("Ends with (m)", {"12345678"}, 1),
                     MakeCheat("Not hex", {"12g45678", "zz"})};
    CodeGame longName;
    // Longer than the 20 bytes a game name takes on the wire.
    longName.name = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters in the library
    longName.cheats = {MakeCheat("A cheat name of 24 chars", {})};
    library_ = CodeLibrary({golden, longName});
    // A write goes ahead only after a read, so the test marks the list as read.
    listRead_ = 1;
    Write();

    EXPECT_TRUE(written_);
    EXPECT_EQ(listRead_, 1) << "a write that succeeds keeps the list usable";
    EXPECT_EQ(CartridgeGameCount.load(), 2u);
    EXPECT_EQ(CartridgeCheatCount.load(), 4u);
    EXPECT_EQ(Texts(progress_), (std::vector<std::string>{"Writing codelist..\n0 / 4 done..",
                                                          "Writing codelist..\n2 / 4 done.."}));
    std::vector<std::string> host = HostLines(sim.Trace());
    ASSERT_GE(host.size(), 9u);
    // Packets 2 to 4 carry the game's cheat count and its 20-byte name, packets 5 to 7 the first
    // cheat's header and name, and packets 8 and 9 its three codes.
    EXPECT_EQ(host[0], "4342571300000000");
    EXPECT_EQ(host[1], "0200000000000000") << "G games, 0 in word 1";
    EXPECT_EQ(host[2], "03000000476f6c64");  // 3 cheats, "Gold"
    EXPECT_EQ(host[3], "656e2053756e2020");  // "en Sun  "
    EXPECT_EQ(host[4], "2020202020202020");
    EXPECT_EQ(host[5], "03000040284d2920");  // N = 3, bit 30, "(M) "
    EXPECT_EQ(host[8], "0a0000000b000000");
    EXPECT_EQ(host[9], "0c00000000000000") << "the odd word's partner is 0";
    EXPECT_EQ(host[10], "01000080456e6473") << "flag bit 31, no master bit";
    sim.Stop();

    CartState kept = sim.State();
    ASSERT_EQ(kept.games.size(), 2u);
    EXPECT_EQ(kept.games[0].name, "Golden Sun          ");
    EXPECT_EQ(kept.games[1].name, "ABCDEFGHIJKLMNOPQRST") << "sent as its first 20 characters";
    EXPECT_EQ(kept.games[0].cheats[0].header, 0x40000003u);
    EXPECT_EQ(kept.games[0].cheats[1].header, 0x80000001u);
    // "12g45678" keeps only its leading hex digits, giving 0x12, and "zz" gives 0.
    EXPECT_EQ(kept.games[0].cheats[2].words, (std::vector<uint32_t>{0x12, 0}));
    // Cheat names are cut to 20 characters in the same way as game names.
    EXPECT_EQ(kept.games[1].cheats[0].name, "A cheat name of 24 c");
}

TEST_F(CodeListTransfer, AWrittenListReadsBackTheSame) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    library_.AddCheat("Zelda", MakeCheat("(m) Master", {"0000000a", "0000000b"}));
    library_.AddCheat("Zelda", MakeCheat("Hearts", {"00000001", "00000002", "00000003"}, 1));
    library_.AddCheat("Metroid", MakeCheat("Missiles", {"0000ffff"}));
    // A copy taken before the write, to compare with what reads back.
    CodeLibrary sent = library_;
    listRead_ = 1;
    Write();
    Read();
    EXPECT_EQ(listRead_, 1);
    // The round trip must reproduce the games, cheats, flags and codes exactly.
    EXPECT_EQ(library_.Games(), sent.Games());
}

TEST_F(CodeListTransfer, AWriteWithoutARead) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    library_.AddCheat("Game", MakeCheat("Cheat", {"00000001"}));
    listRead_ = 0;
    Write();
    // With no prior read, the worker shows message 314, clears the library and sends nothing.
    EXPECT_TRUE(prompt_.SawId(314));
    EXPECT_TRUE(library_.Games().empty()) << "the library is cleared";
    EXPECT_FALSE(written_);
    EXPECT_TRUE(sim.Trace().empty()) << "no packet is sent";
}

TEST_F(CodeListTransfer, AUsbFailureMidTransferShows384AndStillCompletes) {
    CartState state = DefaultCartState();
    CartGame game{"Game", {}};
    for (int i = 0; i < 6; ++i) {
        game.cheats.push_back(CartCheat{1, "Cheat " + std::to_string(i), {uint32_t(i)}});
    }
    state.games.push_back(game);
    // Read: command, header, 3 game packets, then 4 packets per cheat: two cheats arrive.
    {
        CartSim sim({"--stop-after", "13"}, &state);
        // A short read timeout lets the stalled link fail quickly. It stays set for the write
        // below as well.
        link_.readTimeoutMs = 300;
        Read();
        EXPECT_TRUE(prompt_.SawId(384));
        EXPECT_EQ(listRead_, 0);
        ASSERT_EQ(library_.Games().size(), 1u);
        EXPECT_EQ(library_.Games()[0].cheats.size(), 2u) << "cheats added before the failure stay";
    }
    prompt_.Clear();
    {
        // The simulator stops after 10 packets, before the list is complete.
        CartSim sim({"--stop-after", "10"}, &state);
        listRead_ = 1;
        Write();
        EXPECT_TRUE(prompt_.SawId(384));
        EXPECT_EQ(listRead_, 0);
        EXPECT_FALSE(written_);
        sim.Stop();
        EXPECT_EQ(sim.State().games.size(), 1u) << "an unfinished list is not taken";
    }
}

TEST_F(CodeListTransfer, WithoutACartridgeBothWorkersShow384) {
    CartSim sim({"--no-cartridge"});
    library_.AddCheat("Game", MakeCheat("Cheat", {"00000001"}));
    Read();
    EXPECT_TRUE(prompt_.SawId(384));
    EXPECT_EQ(listRead_, 0);
    EXPECT_EQ(linkStatus_, -1);
    // Code-space usage is -1 when it could not be read.
    EXPECT_EQ(CartridgeCodeSpaceUsage.load(), -1);
    prompt_.Clear();
    listRead_ = 1;
    Write();
    EXPECT_TRUE(prompt_.SawId(384));
    EXPECT_EQ(listRead_, 0);
}

TEST_F(CodeListTransfer, ARefusedCommandEndsQuietly) {
    CartState state = DefaultCartState();
    state.games.push_back(CartGame{"Game", {CartCheat{1, "Cheat", {5}}}});
    {
        // This setup ends the read with the library cleared, listRead_ at 0 and usage unknown, yet
        // with no prompt.
        CartSim sim({"--refuse", "12"}, &state);
        library_.AddCheat("Old", MakeCheat("Stale", {"00000001"}));
        Read();
        EXPECT_TRUE(library_.Games().empty());
        EXPECT_EQ(listRead_, 0);
        EXPECT_EQ(CartridgeCodeSpaceUsage.load(), -1);
    }
    {
        CartSim sim({"--refuse", "13"}, &state);
        library_.AddCheat("New", MakeCheat("Cheat", {"00000001"}));
        listRead_ = 1;
        Write();
        EXPECT_FALSE(written_);
        EXPECT_EQ(listRead_, 1);
        // Only the write command went out; the list was not sent after the refusal.
        EXPECT_EQ(HostLines(sim.Trace()), (std::vector<std::string>{"4342571300000000"}));
        sim.Stop();
        EXPECT_EQ(sim.State().games[0].name, "Game");
    }
    // Neither refusal shows a prompt, unlike the USB failures above.
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST(CodeListWire, CodeWordsAndCheatHeaders) {
    struct Word {
        const char* text;
        uint32_t value;
    };
    // CodeWordOfText reads leading hex digits in either case and stops at the first other
    // character. An empty or non-hex text gives 0.
    for (const Word& w : {Word{"0000abcd", 0xABCD}, Word{"DEADBEEF", 0xDEADBEEF},
                          Word{"12g45678", 0x12}, Word{"zz", 0}, Word{"", 0}}) {
        EXPECT_EQ(CodeWordOfText(w.text), w.value) << w.text;
    }
    // Words print as 8 lowercase hex digits with leading zeros.
    EXPECT_EQ(CodeTextOfWord(0x2A), "0000002a");
    struct Header {
        const char* name;
        uint32_t flags;
        size_t codes;
        uint32_t header;
    };
    // Bit 30 is set only when the name starts with "(m)" or "(M)", and flags 1 and 2 both set bit
    // 31. The low bits hold the code count. For example, "(m)x" with flag 1 and no codes gives
    // 0xC0000000.
    for (const Header& h :
         {Header{"(M) Master", 0, 2, 0x40000002}, Header{"(m)x", 1, 0, 0xC0000000},
          Header{"Ends (m)", 0, 1, 1}, Header{" (m)", 0, 0, 0}, Header{"(n)", 2, 3, 0x80000003}}) {
        Cheat cheat = MakeCheat(h.name, std::vector<std::string>(h.codes, "00000000"), h.flags);
        EXPECT_EQ(CheatHeaderWord(cheat), h.header) << h.name;
    }
}

}  // namespace
}  // namespace kx
