// The companion's cartridge commands in scripts: faults injected on the link (a missing or
// locked cartridge, one that falls silent after a few packets, refuses a command, has no game or
// save, or claims more than it can hold) never end with exit 1 and no word on standard error.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codes/CodeFile.h"
#include "link/FirmwareFile.h"
#include "saves/SaveFile.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::ReadFileOrEmpty;
using test::TempDir;

// Wraps the word in single quotes so the shell passes it through unchanged; each embedded single
// quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The flags go to the virtual cartridge's constructor unchanged and are also joined,
// space-separated, into Outcome::fault so a failed expectation names the fault that caused it.
struct Fault {
    std::vector<std::string> flags;
};

// status stays -1 when the shell did not exit normally, which the 0-or-1 check then reports; err
// is the whole standard error text of one run.
struct Outcome {
    std::string fault;
    int status = -1;
    std::string err;
};

class CartCliFaults : public ::testing::Test {
  protected:
    // Builds the inputs the scripted commands name: an installed program using this directory's
    // registry, a code file whose one Zelda cheat matches the simulated cartridge's list, a save,
    // and a firmware file.
    CartCliFaults() {
        std::string install = "KOBALTRIX_REGISTRY=" + Quote(Registry()) + " " +
                              Quote(BuiltProgram("kobaltrix-cli")) + " install " +
                              Quote(dir_.File("program")) + " >/dev/null 2>&1";
        // Only the exit status of the install matters; its output is discarded so it cannot mix
        // with a test's own output.
        EXPECT_EQ(std::system(install.c_str()), 0);

        CodeLibrary codes;
        Cheat cheat;
        cheat.name = "Hearts";
        cheat.codes = {"00001234"};
        codes.AddCheat("Zelda", cheat);
        EXPECT_TRUE(SaveCodeFile(codes, dir_.File("codes.qbc")));

        SaveRecord save;
        save.version = kSaveVersionBackup;
        save.gameName = "KX DEMO GAME";
        save.saveName = "Slot";
        // The save's data starts with the default cartridge's game header id, then resize pads it
        // with 0x5A bytes to the header size plus 8192.
        GameHeaderId header = DefaultCartState().gameHeader;
        save.data.assign(header.begin(), header.end());
        save.data.resize(kGameHeaderIdSize + 8192, 0x5A);
        EXPECT_TRUE(WriteSaveFile(dir_.File("slot.qbs"), save));

        test::WriteFileOrFail(dir_.File("rom.kxu"),
                              PackFirmwareFile(FirmwareImage(kFirmwareImageSize, 0x42)));
    }

    std::string Registry() const { return dir_.File("settings.reg"); }

    // Runs the command once per fault, each against its own virtual cartridge, all at once (a
    // cartridge that falls silent costs a link time-out of several seconds).
    std::vector<Outcome> RunUnderFaults(const std::vector<std::string>& words,
                                        const std::vector<Fault>& faults) {
        // sims is declared before state, so by scope it would outlive it; the pop loop below
        // empties it before the function returns, while state still exists.
        std::vector<std::unique_ptr<CartSim>> sims;
        CartState state = DefaultCartState();
        // Every simulated cartridge is given the address of this one state: a Zelda game with
        // cheat 1, "Hearts", code 0x1234, matching codes.qbc.
        state.games.push_back(CartGame{"Zelda", {CartCheat{1, "Hearts", {0x1234}}}});
        for (const Fault& fault : faults) {
            sims.push_back(std::make_unique<CartSim>(fault.flags, &state));
        }
        // outcomes is sized before any thread starts, and thread i writes only outcomes[i], so the
        // threads share no element and need no lock.
        std::vector<Outcome> outcomes(faults.size());
        std::vector<std::thread> runs;
        for (size_t i = 0; i < faults.size(); ++i) {
            runs.emplace_back([&, i] {
                // Each run gets its own stderr file, named by index, so parallel runs never
                // overwrite each other's text.
                std::string err = dir_.File("err" + std::to_string(i));
                std::string command = "KOBALTRIX_REGISTRY=" + Quote(Registry()) +
                                      " KOBALTRIX_CARTRIDGE=" + Quote(sims[i]->CartridgeSetting()) +
                                      " " + Quote(BuiltProgram("kobaltrix-cli"));
                for (const std::string& word : words) {
                    command += " " + Quote(word);
                }
                // Standard input comes from /dev/null, so a prompt meets end of input at once
                // instead of waiting forever.
                command += " </dev/null >/dev/null 2>" + Quote(err);
                int raw = std::system(command.c_str());
                Outcome& outcome = outcomes[i];
                for (const std::string& flag : faults[i].flags) {
                    outcome.fault += flag + " ";
                }
                outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                outcome.err = ReadFileOrEmpty(err);
            });
        }
        // Every thread is joined before outcomes is returned or the cartridges are destroyed.
        for (std::thread& run : runs) {
            run.join();
        }
        // Each guard of KOBALTRIX_CARTRIDGE puts back what the one before it found.
        while (!sims.empty()) {
            sims.pop_back();
        }
        return outcomes;
    }

    TempDir dir_;
};

TEST_F(CartCliFaults, NoFaultEndsWithExit1AndNoWord) {
    const std::vector<Fault> faults = {
        {{"--no-cartridge"}},
        {{"--deny-access"}},
        {{"--api-version", "0140"}},
        {{"--stop-after", "0"}},
        {{"--stop-after", "1"}},
        {{"--stop-after", "2"}},
        {{"--stop-after", "4"}},
        {{"--stop-after", "9"}},
        {{"--stop-after", "40"}},
        {{"--refuse", "12"}},
        {{"--refuse", "13"}},
        {{"--refuse", "14"}},
        {{"--refuse", "15"}},
        {{"--refuse", "17"}},
        {{"--refuse", "18"}},
        {{"--refuse", "1b"}},
        {{"--refuse", "1c"}},
        {{"--no-game"}},
        {{"--no-save"}},
        {{"--unsupported-save"}},
        {{"--claim-games", "4294967295"}},
        {{"--claim-save-size", "4294967295"}},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"cart", "version"},
        {"cart", "codes", "read"},
        {"cart", "codes", "write", dir_.File("codes.qbc")},
        {"cart", "save", "backup"},
        {"--yes", "cart", "save", "restore", dir_.File("slot.qbs")},
        {"--yes", "cart", "firmware", "flash", dir_.File("rom.kxu")},
    };
    size_t failures = 0;
    for (const std::vector<std::string>& words : commands) {
        // Labels failures with one word of the command: words[1] for up to three words, else
        // words[size-3]. "cart version" gives "version", "cart codes read" gives "codes", and the
        // five-word flash command gives words[2], "firmware".
        SCOPED_TRACE(words[words.size() > 3 ? words.size() - 3 : 1]);
        for (const Outcome& outcome : RunUnderFaults(words, faults)) {
            // Any other status fails, including the -1 recorded for a run killed by a signal.
            EXPECT_TRUE(outcome.status == 0 || outcome.status == 1)
                << outcome.fault << "exit " << outcome.status;
            if (outcome.status == 1) {
                ++failures;
                EXPECT_FALSE(outcome.err.empty()) << outcome.fault << "failed without a word";
            }
        }
    }
    // Six commands against 22 faults make 132 runs; at least 48 must fail. If the faults never
    // took hold, every run would exit 0 and the stderr check above would pass without testing
    // anything.
    EXPECT_GE(failures, commands.size() * 8) << "the faults did make the commands fail";
}

TEST_F(CartCliFaults, TheWordSaysWhatFailed) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> flags;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"cart", "save", "backup"},
         {"--no-game"},
         "kobaltrix-cli: no save was backed up: the cartridge could not identify a game "
         "cartridge (is a game inserted?)\n"},
        {{"cart", "codes", "read"},
         {"--refuse", "12"},
         "kobaltrix-cli: the code list was not read: the cartridge refused to send its code "
         "list\n"},
        // Before the first data packet the flash is untouched: the link's reason says most.
        {{"--yes", "cart", "firmware", "flash", dir_.File("rom.kxu")},
         {"--stop-after", "1"},
         "kobaltrix-cli: the firmware was not programmed: the link to the cartridge failed "
         "(Request timeout interval has expired.)\n"},
        // After it the flash is half written: the window's words, with what to do.
        {{"--yes", "cart", "firmware", "flash", dir_.File("rom.kxu")},
         {"--stop-after", "5"},
         "kobaltrix-cli: The firmware was not completely written to your Kobaltrix. Keep it "
         "connected and run the upgrade again from the saved firmware file: " +
             dir_.File("rom.kxu") + "\n"},
        {{"cart", "save", "backup"},
         {"--claim-save-size", "300000"},
         "kobaltrix-cli: The cartridge reported a save of 300000 bytes, a size no game cartridge "
         "has: nothing was stored.\n"},
    };
    // Each case runs against a single cartridge, so outcome holds one element; stderr must match
    // exactly, including the program name prefix and trailing newline.
    for (const Case& c : cases) {
        std::vector<Outcome> outcome = RunUnderFaults(c.words, {Fault{c.flags}});
        EXPECT_EQ(outcome[0].status, 1) << c.flags[0];
        EXPECT_EQ(outcome[0].err, c.err) << c.flags[0];
    }
}

}  // namespace
}  // namespace kx
