// The companion's cartridge commands against kobaltrix-cartsim: what they print, what they
// leave on the cartridge and in the store, and their exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "codes/CodeLibrary.h"
#include "link/FirmwareFile.h"
#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::ReadFileOrEmpty;
using test::TempDir;
using test::WriteFileOrFail;

// Holds the exit status and captured output of one CLI run. status stays -1 when the process did
// not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps a word in single quotes for the shell. Each ' becomes '\'' (close the quote, add an
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Returns true only if a host line of the trace equals this packet's hex exactly; a prefix match
// is not enough.
bool SentCommand(const CartSim& sim, const std::string& commandHex) {
    for (const std::string& line : sim.Trace()) {
        if (line == "H> " + commandHex) {
            return true;
        }
    }
    return false;
}

class TransferCli : public ::testing::Test {
  protected:
    // The constructor body runs after dir_ and registry_ exist, so the install into dir_/program
    // already sees KOBALTRIX_REGISTRY.
    TransferCli() { EXPECT_EQ(Run({"install", dir_.File("program")}).status, 0); }

    // Runs the built CLI through the shell with each word quoted. Stdin comes from /dev/null, so
    // no prompt can be answered, and stdout and stderr land in files in dir_ that each run
    // overwrites.
    CliRun Run(const std::vector<std::string>& words) {
        std::string command = Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        command += " </dev/null >" + Quote(dir_.File("out")) + " 2>" + Quote(dir_.File("err"));
        int raw = std::system(command.c_str());
        CliRun run;
        // A run ended by a signal yields -1 instead of an exit status.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    TempDir dir_;
    // Declared after dir_, so dir_ already exists when this points the registry at a file inside
    // it.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("settings.reg")};
};

TEST_F(TransferCli, CodesReadPrintsTheListAndTheFigures) {
    CartState state = DefaultCartState();
    state.games.push_back(CartGame{"Zelda", {CartCheat{0x80000001, "Hearts", {0x1234}}}});
    CartSim sim({}, &state);
    CliRun run = Run({"--json", "cart", "codes", "read"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The cheat header 0x80000001 comes out as flags 1, and the code word as eight hex digits.
    EXPECT_EQ(run.out,
              "{\"games\":[{\"name\":\"Zelda\",\"cheats\":[{\"name\":\"Hearts\",\"flags\":1,"
              "\"codes\":[\"00001234\"],\"notes\":\"\"}]}],\"fileBytes\":0,"
              "\"cartridgeGameCount\":1,\"cartridgeCheatCount\":1,\"codeSpaceUsage\":" +
                  std::to_string(CodeSpaceUsage(state.games)) + "}\n");
}

TEST_F(TransferCli, CodesWriteReplacesTheCartridgeListByTheFile) {
    CartState state = DefaultCartState();
    state.games.push_back(CartGame{"Old", {CartCheat{1, "Gone", {1}}}});
    CartSim sim({}, &state);
    CodeLibrary file;
    Cheat cheat;
    cheat.name = "(m) Master";
    cheat.codes = {"0000000a", "0000000b"};
    file.AddCheat("New game", cheat);
    ASSERT_TRUE(file.SaveCodeFile(dir_.File("new.qbc")));

    CliRun run = Run({"--json", "cart", "codes", "write", dir_.File("new.qbc")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The counts and usage are those of the written list, not of the replaced one.
    EXPECT_EQ(run.out,
              "{\"cartridgeGameCount\":1,\"cartridgeCheatCount\":1,\"codeSpaceUsage\":64}\n");
    sim.Stop();
    CartState kept = sim.State();
    ASSERT_EQ(kept.games.size(), 1u);
    // The kept game name is padded with spaces to 20 bytes.
    EXPECT_EQ(kept.games[0].name, "New game            ");
    // The leading "(m)" sets bit 30, and the two codes give the count 2.
    EXPECT_EQ(kept.games[0].cheats[0].header, 0x40000002u);

    // A file that cannot be loaded never reaches the cartridge.
    CartSim other({}, &state);
    // The file fails to load before any connection is made, so the second simulator's trace stays
    // empty.
    EXPECT_EQ(Run({"cart", "codes", "write", dir_.File("missing.qbc")}).status, 1);
    EXPECT_TRUE(other.Trace().empty());
}

TEST_F(TransferCli, SaveBackupStoresAFileAndRestoreWritesItBack) {
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    CliRun backup = Run({"--json", "cart", "save", "backup"});
    ASSERT_EQ(backup.status, 0) << backup.err;
    std::string prefix = "{\"path\":\"" + dir_.File("program/SavedGames/KXDEMOGA");
    EXPECT_EQ(backup.out.rfind(prefix, 0), 0u) << backup.out;
    // Strips the 9 characters of {"path":" at the front and the 3 of "}\n at the end, leaving only
    // the path.
    std::string path = backup.out.substr(9, backup.out.size() - 9 - 3);
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(path, record));
    // 8212 is the 20-byte header followed by the 8192-byte save image.
    EXPECT_EQ(record.dataLength, 8212u);

    // Change the image in the file, then restore it: No leaves the cartridge alone, Yes writes.
    std::fill(record.data.begin() + 20, record.data.end(), 0x5A);
    // From offset 20 on, the image bytes are now 0x5A, the character Z; the 20-byte header is
    // untouched.
    ASSERT_TRUE(WriteSaveFile(path, record));
    // --no answers the question with no. The run exits 1, prints the question to stderr, and the
    // save-write command never appears in the trace.
    CliRun no = Run({"--no", "cart", "save", "restore", path});
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.err.find("message: Do you wish to restore"), std::string::npos) << no.err;
    EXPECT_FALSE(SentCommand(sim, "4342571800000000"));
    CliRun yes = Run({"--yes", "cart", "save", "restore", path});
    EXPECT_EQ(yes.status, 0) << yes.err;
    sim.Stop();
    // The whole 8192-byte save now holds the Z bytes written into the file.
    EXPECT_EQ(sim.State().save, std::string(8192, 'Z'));
}

TEST_F(TransferCli, SaveBackupWithoutASaveFails) {
    CartSim sim({"--no-save"});
    CliRun run = Run({"--json", "cart", "save", "backup"});
    EXPECT_EQ(run.status, 1);
    // With --json the error is printed twice: to stdout as JSON and to stderr as a message line.
    EXPECT_EQ(run.out, "{\"error\":\"Cannot find a game-save on the current GBA cartridge\"}\n");
    EXPECT_EQ(run.err, "message: Cannot find a game-save on the current GBA cartridge\n");
}

TEST_F(TransferCli, FirmwareFlashTakesTheAnswerFromYesOrNo) {
    CartSim sim;
    // A valid image of 0x42 bytes, packed into the firmware file format.
    FirmwareImage image(kFirmwareImageSize, 0x42);
    WriteFileOrFail(dir_.File("rom.kxu"), PackFirmwareFile(image));
    EXPECT_EQ(Run({"--no", "cart", "firmware", "flash", dir_.File("rom.kxu")}).status, 1);
    EXPECT_EQ(Run({"--yes", "cart", "firmware", "flash", dir_.File("rom.kxu")}).status, 0);
    // A 4-byte file that is not a valid firmware file fails before flashing, so the image from the
    // --yes run remains.
    WriteFileOrFail(dir_.File("bad.kxu"), "KXAU");
    EXPECT_EQ(Run({"--yes", "cart", "firmware", "flash", dir_.File("bad.kxu")}).status, 1);
    sim.Stop();
    EXPECT_EQ(sim.State().firmware, std::string(kFirmwareImageSize, 0x42));
}

TEST_F(TransferCli, AFlashThatCannotBeConfirmedSendsNothing) {
    CartSim sim;
    FirmwareImage image(kFirmwareImageSize, 0x42);
    WriteFileOrFail(dir_.File("rom.kxu"), PackFirmwareFile(image));
    // No --yes and no terminal to ask on (standard input is /dev/null), or --no: refused before
    // the first packet, not after the whole image.
    for (std::vector<std::string> words :
         {std::vector<std::string>{"cart", "firmware", "flash", dir_.File("rom.kxu")},
          {"--no", "cart", "firmware", "flash", dir_.File("rom.kxu")}}) {
        CliRun run = Run(words);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // No host line may appear at all, which shows neither refused run sent a single packet.
    for (const std::string& line : sim.Trace()) {
        EXPECT_NE(line.rfind("H> ", 0), 0u) << line;
    }
    // Confirmed, it is programmed and says so; --quiet leaves out the question's text.
    CliRun run = Run({"--yes", "--quiet", "cart", "firmware", "flash", dir_.File("rom.kxu")});
    EXPECT_EQ(run.status, 0) << run.err;
    // --quiet keeps the result line on stdout but removes the question from stderr.
    EXPECT_EQ(run.out,
              "the cartridge was programmed with the firmware in " + dir_.File("rom.kxu") + "\n");
    EXPECT_EQ(run.err, "");
    sim.Stop();
    EXPECT_EQ(sim.State().firmware, std::string(kFirmwareImageSize, 0x42));
}

TEST_F(TransferCli, CartCommandsCheckTheirWords) {
    for (std::vector<std::string> words : {std::vector<std::string>{"cart", "codes"},
                                           {"cart", "codes", "write"},
                                           {"cart", "save", "restore"},
                                           {"cart", "firmware", "flash"},
                                           {"cart", "save", "eat"}}) {
        // Missing arguments or an unknown subcommand exit with status 2, distinct from the status
        // 1 of a failed operation.
        EXPECT_EQ(Run(words).status, 2) << words.back();
    }
}

TEST_F(TransferCli, WithoutACartridgeTheCommandsFail) {
    CartSim sim({"--no-cartridge"});
    CliRun run = Run({"cart", "codes", "read"});
    EXPECT_EQ(run.status, 1);
    // The connection message goes to stderr when the simulator reports no cartridge.
    EXPECT_EQ(run.err, "message: Error connecting to your Kobaltrix Hardware\n");
}

}  // namespace
}  // namespace kx
