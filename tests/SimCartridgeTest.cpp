// The virtual cartridge as a peer: every command carried out over real state, kept in its
// file, robust against hosts that vanish, and steady over long runs.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "link/DeviceLink.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::CartSim;

// Sends one packet and waits for exactly one reply, so every exchange with the simulator stays in
// lock-step. A skipped reply would make the next call read the previous answer.
Packet Exchange(DeviceLink& link, const Packet& packet) {
    link.SendPacket(packet);
    Packet reply;
    link.ReceivePacket(reply);
    return reply;
}

// Sends a bare command. Byte 0 of the returned packet is the status, which these tests read as 0
// for accepted and anything else for refused.
Packet Command(DeviceLink& link, CartCommand code) {
    return Exchange(link, CommandPacket(code));
}

// A poll packet carries no data of its own and only pulls the next packet the cartridge has queued
// for the host.
Packet Poll(DeviceLink& link) {
    return Exchange(link, PollPacket());
}

// The three name packets: 4 bytes after a word, then 8 and 8.
void SendNamed(DeviceLink& link, uint32_t word, const std::string& name) {
    // A name always travels as exactly 20 bytes. resize pads a short name with spaces and cuts a
    // long one, so "A game name longer than twenty" goes out as "A game name longer t".
    std::string padded = name;
    padded.resize(20, ' ');
    // Word 0 of the first packet is the caller's word: a cheat count for a game, or a cheat header
    // for a cheat. Name bytes 0 to 3 fill packet bytes 4 to 7.
    Packet first = Packet::FromWords(word, 0);
    std::copy(padded.begin(), padded.begin() + 4, first.bytes.begin() + 4);
    Exchange(link, first);
    // Name bytes 4 to 11, then 12 to 19, each fill a further whole packet.
    for (int from : {4, 12}) {
        Packet next;
        std::copy(padded.begin() + from, padded.begin() + from + 8, next.bytes.begin());
        Exchange(link, next);
    }
}

// Mirrors SendNamed by joining 4 + 8 + 8 bytes into 20 and cutting at the first NUL. A name that
// fills all 20 bytes therefore comes back whole, and space padding is kept.
std::string ReceiveName(DeviceLink& link, uint32_t& word) {
    Packet first = Poll(link);
    word = first.Word0();
    std::string name(first.bytes.begin() + 4, first.bytes.end());
    for (int i = 0; i < 2; ++i) {
        Packet next = Poll(link);
        name.append(next.bytes.begin(), next.bytes.end());
    }
    return name.substr(0, name.find('\0'));
}

// Runs a command that answers with one value. The status must be 0, and the value is word 0 of the
// next polled packet.
uint32_t Query(DeviceLink& link, CartCommand code) {
    EXPECT_EQ(Command(link, code).bytes[0], 0);
    return Poll(link).Word0();
}

// The first game holds a cheat with an odd count of three code words and a cheat with none, and
// the second game has no cheats, so each packet shape of a list appears once.
CartState SampleState() {
    CartState state = DefaultCartState();
    CartGame game{"Metroid Fusion", {}};
    game.cheats.push_back(CartCheat{0x80000003, "(M) Must be on", {0x02001234, 0xABCDEF01, 7}});
    game.cheats.push_back(CartCheat{0x00000000, "Empty", {}});
    state.games.push_back(game);
    state.games.push_back(CartGame{"No cheats", {}});
    return state;
}

TEST(SimCartridge, ReadsItsCodeListPacketByPacket) {
    CartState state = SampleState();
    CartSim sim({}, &state);
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    ASSERT_EQ(Command(link, CartCommand::ReadCodeList).bytes[0], 0);
    Packet header = Poll(link);
    // Header word 0 is the game count and word 1 the cheat count over all games: 2 and 2 here.
    EXPECT_EQ(header.Word0(), 2u);
    EXPECT_EQ(header.Word1(), 2u);
    uint32_t word = 0;
    EXPECT_EQ(ReceiveName(link, word), "Metroid Fusion");
    // For a game, the word sent with the name is its cheat count.
    EXPECT_EQ(word, 2u);
    EXPECT_EQ(ReceiveName(link, word), "(M) Must be on");
    // For a cheat, the word is its header as stored; its low bits give the 3 code words that
    // follow, two per packet.
    EXPECT_EQ(word, 0x80000003u);
    EXPECT_EQ(Poll(link), Packet::FromWords(0x02001234, 0xABCDEF01));
    EXPECT_EQ(Poll(link), Packet::FromWords(7, 0)) << "odd count: the last word 1 is 0";
    EXPECT_EQ(ReceiveName(link, word), "Empty");
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(ReceiveName(link, word), "No cheats");
    EXPECT_EQ(word, 0u);
    // The cartridge's own usage figure must equal CodeSpaceUsage over the same games.
    EXPECT_EQ(Query(link, CartCommand::GetCodeSpaceUsage), CodeSpaceUsage(state.games));
    link.CloseCartridge();
}

TEST(SimCartridge, KeepsAWrittenCodeListAndItsCodeSpace) {
    CartSim sim;
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    uint32_t emptyUsage = Query(link, CartCommand::GetCodeSpaceUsage);
    ASSERT_EQ(Command(link, CartCommand::WriteCodeList).bytes[0], 0);
    // Announces a game count of 2, with word 1 left at 0.
    Exchange(link, Packet::FromWords(2, 0));
    SendNamed(link, 1, "A game name longer than twenty");
    // Header 0x40000003 announces three code words, which take the next two packets. The last
    // packet is padded with 0.
    SendNamed(link, 0x40000003, "(m)Master");
    Exchange(link, Packet::FromWords(0x11111111, 0x22222222));
    Exchange(link, Packet::FromWords(0x33333333, 0));
    SendNamed(link, 0, "Second");
    // Usage is read while the session is still open, so it reflects the list just written.
    uint32_t usage = Query(link, CartCommand::GetCodeSpaceUsage);
    EXPECT_GT(usage, emptyUsage);
    link.CloseCartridge();
    // Stop must return exit status 0 before State() is read, so the kept state is what the
    // simulator stored.
    ASSERT_EQ(sim.Stop(), 0);

    CartState kept = sim.State();
    ASSERT_EQ(kept.games.size(), 2u);
    EXPECT_EQ(kept.games[0].name, "A game name longer t");
    ASSERT_EQ(kept.games[0].cheats.size(), 1u);
    const CartCheat& cheat = kept.games[0].cheats[0];
    EXPECT_EQ(cheat.header, 0x40000003u);
    // Unlike the read path, a kept cheat name retains the space padding SendNamed added.
    EXPECT_EQ(cheat.name, "(m)Master           ");
    // The 0 that partnered the odd third word is not kept as a fourth word.
    EXPECT_EQ(cheat.words, (std::vector<uint32_t>{0x11111111, 0x22222222, 0x33333333}));
    EXPECT_TRUE(kept.games[1].cheats.empty());
    EXPECT_EQ(usage, CodeSpaceUsage(kept.games));
}

TEST(SimCartridge, AHostThatVanishesMidListLeavesTheOldListAndANewSessionWorks) {
    CartState state = SampleState();
    CartSim sim({}, &state);
    {
        // The inner scope destroys this link before the second session opens.
        DeviceLink link;
        ASSERT_TRUE(link.EnsureOpen());
        ASSERT_EQ(Command(link, CartCommand::WriteCodeList).bytes[0], 0);
        // Announces five games but sends only part of the first one, then drops the link.
        Exchange(link, Packet::FromWords(5, 0));
        SendNamed(link, 3, "Half");
        link.CloseCartridge();
    }
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    ASSERT_EQ(Command(link, CartCommand::ReadCodeList).bytes[0], 0);
    // The cartridge still reports the old two-game list, so the unfinished write was not applied.
    EXPECT_EQ(Poll(link).Word0(), 2u);
    link.CloseCartridge();
    ASSERT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.State().games.size(), 2u);
}

// Pairs a save size with the number of 8-byte data packets it takes: 8192 / 8 = 1024, and 12 bytes
// round up to 2.
struct SaveCase {
    size_t size;
    size_t packets;
};

TEST(SimCartridge, GivesTheGameHeaderAndTheSaveImage) {
    // 12 is not a multiple of 8, so this case checks how the last, partial packet is filled.
    for (SaveCase c : {SaveCase{8192, 1024}, SaveCase{12, 2}}) {
        CartState state = DefaultCartState();
        state.gameHeader = MakeGameHeader("POKEMON EMER", 0x1122334455667788ull);
        state.save.assign(c.size, '\x5A');
        CartSim sim({}, &state);
        DeviceLink link;
        ASSERT_TRUE(link.EnsureOpen());
        ASSERT_EQ(Command(link, CartCommand::GetGameHeader).bytes[0], 0);
        std::string header;
        // The 20-byte header arrives as 8, then 4, then 8 bytes taken from three packets.
        for (int i = 0; i < 3; ++i) {
            Packet part = Poll(link);
            header.append(part.bytes.begin(), part.bytes.begin() + (i == 1 ? 4 : 8));
        }
        EXPECT_EQ(header, std::string(state.gameHeader.begin(), state.gameHeader.end()));

        ASSERT_EQ(Command(link, CartCommand::ReadSave).bytes[0], 0);
        Packet size = Poll(link);
        EXPECT_EQ(size.Word0(), c.size);
        // Word 1 of the size packet is 0 for a readable save; the fault cases below expect other
        // values.
        EXPECT_EQ(size.Word1(), 0u);
        Packet last;
        for (size_t i = 0; i < c.packets; ++i) {
            last = Poll(link);
        }
        EXPECT_EQ(last.bytes[3], 0x5A);
        // In the 12-byte case only bytes 0 to 3 of the second packet are save data, and byte 7 is
        // the filler 0xFF. A whole last packet ends in save data.
        EXPECT_EQ(last.bytes[7], c.size % 8 ? 0xFF : 0x5A);
        link.CloseCartridge();
    }
}

// Describes one simulator fault setup. It records whether GetGameHeader is accepted, and the word
// 1 the size packet should carry when ReadSave is accepted.
struct FaultCase {
    std::vector<std::string> flags;
    bool headerAccepted;
    uint32_t sizeWord1;  // after the size poll of ReadSave (when accepted)
};

TEST(SimCartridge, ReportsAMissingGameOrSave) {
    FaultCase cases[] = {
        {{"--no-save"}, true, 0xFFFFFFFE},
        {{"--unsupported-save"}, true, 0xFFFFFFFF},
        {{"--no-game"}, false, 0},
        {{"--refuse", "17"}, true, 0},
    };
    for (const FaultCase& c : cases) {
        CartSim sim(c.flags);
        DeviceLink link;
        ASSERT_TRUE(link.EnsureOpen());
        bool accepted = Command(link, CartCommand::GetGameHeader).bytes[0] == 0;
        EXPECT_EQ(accepted, c.headerAccepted) << c.flags[0];
        if (accepted) {
            // The comma operator runs the three polls left to right, draining the header before
            // the next command is sent.
            Poll(link), Poll(link), Poll(link);
        }
        Packet status = Command(link, CartCommand::ReadSave);
        // --refuse accepts the header command but refuses ReadSave. Its case therefore takes the
        // refusal branch although headerAccepted is true.
        if (c.headerAccepted && c.flags[0] != "--refuse") {
            ASSERT_EQ(status.bytes[0], 0);
            EXPECT_EQ(Poll(link).Word1(), c.sizeWord1) << c.flags[0];
        } else {
            EXPECT_NE(status.bytes[0], 0) << c.flags[0];
        }
        // The cartridge is ready for the next command either way.
        EXPECT_EQ(Query(link, CartCommand::GetFirmwareVersion), 0x00010000u);
        link.CloseCartridge();
    }
}

TEST(SimCartridge, WritesASaveOrOnlyPretends) {
    // Each pass runs a fresh simulator over a 16-byte zeroed save, first without --pretend-restore
    // and then with it.
    for (bool pretend : {false, true}) {
        CartState state = DefaultCartState();
        state.save.assign(16, '\0');
        CartSim sim(
            pretend ? std::vector<std::string>{"--pretend-restore"} : std::vector<std::string>{},
            &state);
        DeviceLink link;
        ASSERT_TRUE(link.EnsureOpen());
        ASSERT_EQ(Command(link, CartCommand::WriteSave).bytes[0], 0);
        // The reply to the size packet tells the host in word 1 whether the simulator is
        // pretending: 0xFFFFFFFF with --pretend-restore, 0 otherwise.
        EXPECT_EQ(Exchange(link, Packet::FromWords(16, 0)).Word1(), pretend ? 0xFFFFFFFFu : 0u);
        // These two packets carry the 16 bytes. The words are little-endian, so their bytes in
        // order are the expected save text checked below.
        Exchange(link, Packet::FromWords(0x44434241, 0x48474645));
        Exchange(link, Packet::FromWords(0x4C4B4A49, 0x504F4E4D));
        // In both modes the session stays usable for a further command.
        EXPECT_EQ(Query(link, CartCommand::GetFirmwareVersion), 0x00010000u);
        link.CloseCartridge();
        ASSERT_EQ(sim.Stop(), 0);
        EXPECT_EQ(sim.State().save, pretend ? std::string(16, '\0') : "ABCDEFGHIJKLMNOP");
    }
}

// Computes a bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting from all ones and
// complemented at the end. For example, a first byte 0x00 leaves crc at 0xFFFFFFFF; its low bit is
// 1, so the first shift gives 0x7FFFFFFF ^ 0xEDB88320 = 0x92477CDF.
uint32_t Crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return ~crc;
}

TEST(SimCartridge, FlashesFirmwareOnlyWhenTheFinalCrcMatches) {
    // Each byte is i * 13, reduced modulo 256 by the char cast. The last 8 bytes are then replaced
    // by a fixed trailer, and the version reported after a confirmed flash is checked below.
    std::string image(kCartFirmwareBytes, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 13);
    }
    image.replace(kCartFirmwareBytes - 8, 8, std::string("KXFV\x07\x02\x01\x00", 8));
    for (bool confirmed : {true, false}) {
        CartSim sim;
        DeviceLink link;
        ASSERT_TRUE(link.EnsureOpen());
        ASSERT_EQ(Command(link, CartCommand::WriteFirmware).Word0(), 0u);
        Packet data;
        // Sends the image 8 bytes per packet; the loop relies on kCartFirmwareBytes being a
        // multiple of 8.
        for (size_t i = 0; i < image.size(); i += 8) {
            std::copy(image.begin() + i, image.begin() + i + 8, data.bytes.begin());
            Exchange(link, data);
        }
        uint32_t crc = Crc32Of(image);
        // The closing packet reuses the last data packet with word 0 replaced by the whole image's
        // CRC. The unconfirmed pass uses its complement instead, which forces a mismatch.
        Packet final = data;
        final.SetWord0(confirmed ? crc : ~crc);
        EXPECT_EQ(Exchange(link, final).bytes[0] == 0, confirmed);
        EXPECT_EQ(Query(link, CartCommand::GetFirmwareVersion),
                  confirmed ? 0x00010207u : 0x00010000u);
        link.CloseCartridge();
        ASSERT_EQ(sim.Stop(), 0);
        // A mismatch leaves the stored firmware empty and the version at its default.
        EXPECT_EQ(sim.State().firmware, confirmed ? image : std::string());
    }
}

TEST(SimCartridge, TheTraceIsWholeEvenWhenKilled) {
    // The trace records each packet as 8 bytes in hex, prefixed "H> " for the host and "C> " for
    // the cartridge.
    CartSim sim({"--firmware-version", "abcdef01"});
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    EXPECT_EQ(Query(link, CartCommand::GetFirmwareVersion), 0xABCDEF01u);
    sim.Kill();
    // Although the simulator was killed rather than stopped, the trace still holds all four
    // packets. The reply shows the version's bytes in little-endian order.
    EXPECT_EQ(sim.Trace(),
              (std::vector<std::string>{"H> 4342571c00000000", "C> 0000000000000000",
                                        "H> 0000000000000000", "C> 01efcdab00000000"}));
    link.CloseCartridge();
}

TEST(SimCartridge, RefusesABadStateFile) {
    test::TempDir dir;
    test::WriteFileOrFail(dir.File("state.txt"), "KobaltrixCartState 1\nsave 123\n");
    std::string command = test::BuiltProgram("kobaltrix-cartsim") + " --socket " +
                          dir.File("s.sock") + " --state " + dir.File("state.txt") + " 2>/dev/null";
    int status = std::system(command.c_str());
    // The simulator is started directly, not through CartSim, and its stderr is discarded. It must
    // exit normally with status 1 rather than be ended by a signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Reads the resident set size in kB from /proc/<pid>/status by scanning tokens for "VmRSS:". It
// returns -1 if the key never appears, including when the file cannot be opened.
long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

TEST(SimCartridge, ALongRunWithVanishingHostsDoesNotGrow) {
    CartState state = SampleState();
    CartSim sim({}, &state);
    // Runs one host session: a number of full code-list reads, then, with vanish set, a save read
    // abandoned after two packets and a save write started but never fed.
    auto session = [](int rounds, bool vanish) {
        DeviceLink link;
        ASSERT_TRUE(link.EnsureOpen());
        for (int i = 0; i < rounds; ++i) {
            ASSERT_EQ(Command(link, CartCommand::ReadCodeList).bytes[0], 0);
            for (int p = 0; p < 16; ++p) {
                Poll(link);
            }
        }
        if (vanish) {
            Command(link, CartCommand::ReadSave);
            Poll(link), Poll(link);
            Command(link, CartCommand::WriteSave);
        }
        link.CloseCartridge();
    };
    // A warm-up session runs before the baseline, so memory the simulator takes on first use is
    // not counted as growth.
    session(200, true);
    long before = ResidentKilobytes(sim.Pid());
    for (int i = 0; i < 30; ++i) {
        session(100, true);
    }
    long after = ResidentKilobytes(sim.Pid());
    ASSERT_GT(before, 0);
    // Thirty further sessions of 100 reads each must add under 256 kB, and the simulator must
    // still be running afterwards.
    EXPECT_LT(after - before, 256) << before << " kB before, " << after << " kB after";
    EXPECT_TRUE(sim.Running());
}

}  // namespace
}  // namespace kx
