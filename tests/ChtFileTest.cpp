// libretro's cheat text (.cht): reading it into a library with the cheats the cartridge cannot
// keep left out and named, writing one game of a library, and the companion's convert command.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "codes/ChtFile.h"
#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "res/Strings.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Four cheats as an emulator writes them; the third holds a 12-digit code it cannot keep.
const char kFourCheats[] =
    "cheats = 4\n"
    "\n"
    "cheat0_desc = \"Infinite HP\"\n"
    "cheat0_code = \"82000A10+0000FFFF\"\n"
    "cheat0_enable = true\n"
    "\n"
    "# a comment line\n"
    "cheat1_desc = \"Max money and every item in the shop\"\n"
    "cheat1_code = \"32003C40 00000063 + 12345678\"\n"
    "cheat1_enable = false\n"
    "\n"
    "cheat2_desc = \"Walk through walls\"\n"
    "cheat2_code = \"000012345678+82000A10\"\n"
    "cheat2_enable = false\n"
    "\n"
    "cheat3_desc = \"\"\n"
    "cheat3_code = \"deadbeef\"\n"
    "cheat3_enable = false\n";

// Codes are split on '+' and spaces and lowercased, so "82000A10+0000FFFF" gives "82000a10" and
// "0000ffff". An enabled cheat gets flags 1 and a disabled one 0. A long description is shortened
// in name and kept whole in notes. An empty description becomes "Cheat 3", named by the cheat's
// index in the file, not by its position in the library.
TEST(ChtFile, ReadingTakesTheEightDigitCheatsAndNamesTheRest) {
    CodeLibrary library;
    std::vector<ChtLeftOut> leftOut;
    ASSERT_EQ(ReadChtText(kFourCheats, "Golden Sun", library, leftOut), ChtStatus::Ok);
    // The twelve-digit cheat is reported by its index in the file and its description, not
    // silently dropped.
    EXPECT_EQ(leftOut, (std::vector<ChtLeftOut>{{2, "Walk through walls"}}));
    std::vector<CodeGame> games = library.Games();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].name, "Golden Sun");
    ASSERT_EQ(games[0].cheats.size(), 3u);
    EXPECT_EQ(games[0].cheats[0].name, "Infinite HP");
    EXPECT_EQ(games[0].cheats[0].codes, (std::vector<std::string>{"82000a10", "0000ffff"}));
    EXPECT_EQ(games[0].cheats[0].flags, 1u);
    EXPECT_EQ(games[0].cheats[1].name, "Max money and every");
    EXPECT_EQ(games[0].cheats[1].notes, "Max money and every item in the shop");
    EXPECT_EQ(games[0].cheats[1].codes,
              (std::vector<std::string>{"32003c40", "00000063", "12345678"}));
    EXPECT_EQ(games[0].cheats[1].flags, 0u);
    EXPECT_EQ(games[0].cheats[2].name, "Cheat 3");
}

// The cases cover empty text, a cheat without a count line, a non-numeric count, a count too
// large, and, read as Ok, a zero count and counts naming cheats that are absent or whose code is
// not eight hex digits. Whatever the status, the library stays empty.
TEST(ChtFile, TextThatIsNoCheatListIsRefused) {
    struct Case {
        const char* text;
        ChtStatus status;
        size_t leftOut;
    };
    for (const Case& c : {Case{"", ChtStatus::NotValid, 0},
                          Case{"cheat0_code = \"12345678\"\n", ChtStatus::NotValid, 0},
                          Case{"cheats = x\n", ChtStatus::NotValid, 0},
                          Case{"cheats = 4000000000\n", ChtStatus::NotValid, 0},
                          Case{"cheats = 0\n", ChtStatus::Ok, 0},
                          // A cheat the count names but the file lacks is left out, not lost.
                          Case{"cheats = 1\n\n", ChtStatus::Ok, 1},
                          Case{"cheats = 1\ncheat0_code = \"7E0DBF:63\"\n", ChtStatus::Ok, 1}}) {
        CodeLibrary library;
        std::vector<ChtLeftOut> leftOut;
        EXPECT_EQ(ReadChtText(c.text, "G", library, leftOut), c.status) << c.text;
        EXPECT_EQ(leftOut.size(), c.leftOut) << c.text;
        EXPECT_TRUE(library.Empty()) << c.text;
    }
}

// The library puts "Other" at index 0 and Zelda at index 1, so WriteChtText(library, 1) must write
// only Zelda's two cheats.
TEST(ChtFile, AWrittenGameReadsBackEqual) {
    CodeLibrary library;
    Cheat cheat;
    cheat.name = "Caf\xE9 \"best\"";
    cheat.codes = {"0123abcd", "00000001"};
    cheat.flags = 1;
    library.AddCheat("Other", Cheat{"x", 0, 0, {"11111111"}, ""});
    library.AddCheat("Zelda", cheat);
    cheat.name = "Second";
    cheat.codes = {"ffffffff"};
    cheat.flags = 0;
    library.AddCheat("Zelda", cheat);

    std::string text = WriteChtText(library, 1);
    // rfind from position 0 checks a prefix. The Latin-1 \xE9 is written as UTF-8 \xC3\xA9, double
    // quotes become single quotes, codes are joined with '+', and flags 1 becomes enable = true.
    EXPECT_EQ(text.rfind("cheats = 2\n\ncheat0_desc = \"Caf\xC3\xA9 'best'\"\n"
                         "cheat0_code = \"0123abcd+00000001\"\ncheat0_enable = true\n",
                         0),
              0u)
        << text;
    CodeLibrary back;
    std::vector<ChtLeftOut> leftOut;
    ASSERT_EQ(ReadChtText(text, "Zelda", back, leftOut), ChtStatus::Ok);
    EXPECT_TRUE(leftOut.empty());
    // Reading back restores \xE9, so only the quote change separates the result from the original.
    std::vector<CodeGame> expected = {library.Game(1).ToGame()};
    expected[0].cheats[0].name = "Caf\xE9 'best'";  // a description holds no double quote
    EXPECT_EQ(back.Games(), expected);
}

// The message uses only the file's base name, and each left-out cheat gets a two-space-indented
// line "cheat N: desc". The game name is the base name without extension, and the extension check
// ignores case.
TEST(ChtFile, TheLeftOutMessageNamesEachCheat) {
    EXPECT_EQ(ChtLeftOutText("/x/Golden Sun.cht", {{2, "Walls"}, {7, "Moon jump"}}),
              FormatText(NamedString("ChtCheatsLeftOut").c_str(), "Golden Sun.cht",
                         "  cheat 2: Walls\n  cheat 7: Moon jump\n"));
    EXPECT_EQ(ChtGameNameOf("/x/Golden Sun.cht"), "Golden Sun");
    EXPECT_TRUE(IsChtPath("a.CHT"));
    EXPECT_FALSE(IsChtPath("a.qbc"));
}

// --- the companion's convert --------------------------------------------------------------

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class ChtCli : public ::testing::Test {
  protected:
    // The arguments reach the shell as given, so callers quote paths themselves through Q. Each
    // call overwrites the same out and err files.
    CliRun Cli(const std::string& arguments) {
        std::string command = "'" + BuiltProgram("kobaltrix-cli") + "' " + arguments + " >'" +
                              dir_.File("out") + "' 2>'" + dir_.File("err") + "' </dev/null";
        int raw = std::system(command.c_str());
        CliRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    std::string Q(const std::string& name) { return "'" + dir_.File(name) + "'"; }

    TempDir dir_;
    // Declared after dir_ so dir_ is constructed first; the guard points the registry at a file
    // inside the temporary directory.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("none.reg")};
};

// With --json, stdout gets an error object listing each left-out cheat and stderr gets the text
// form. The exit status is 1 even though the three usable cheats are written, under the file's
// base name as the game.
TEST_F(ChtCli, ACheatListWithOneUnusableCheatImportsTheRestNamesItAndFails) {
    WriteFileOrFail(dir_.File("Golden Sun.cht"), kFourCheats);
    CliRun run = Cli("--json codes convert " + Q("Golden Sun.cht") + " " + Q("gs.qbc"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "{\"error\":\"1 of the file's cheats was left out\",\"leftOut\":[{\"index\":2,"
              "\"desc\":\"Walk through walls\"}]}\n");
    EXPECT_NE(run.err.find("cheat 2: Walk through walls"), std::string::npos) << run.err;
    CodeLibrary library;
    ASSERT_TRUE(LoadCodeFile(library, dir_.File("gs.qbc")));
    ASSERT_EQ(library.GameCount(), 1u);
    EXPECT_EQ(library.Game(0).Name(), "Golden Sun") << "the file's base name";
    EXPECT_EQ(library.CheatCount(), 3u);

    // --game replaces the base name; the run still exits 1 because cheat 2 is again left out.
    EXPECT_EQ(Cli("codes convert --game Zelda " + Q("Golden Sun.cht") + " " + Q("z.qbc")).status,
              1);
    ASSERT_TRUE(LoadCodeFile(library, dir_.File("z.qbc")));
    EXPECT_EQ(library.Game(0).Name(), "Zelda");
}

// A .cht holds one game, so converting a two-game library needs --game. Without it, stderr names
// the option; an unknown game also exits 1. "zelda" selects "Zelda", and the round trip keeps only
// Zelda, added first and so at index 0.
TEST_F(ChtCli, ACheatListWrittenByTheProgramReadsBackEqual) {
    CodeLibrary library;
    library.AddCheat("Zelda", Cheat{"Hearts", 0, 1, {"0123abcd", "00000001"}, ""});
    library.AddCheat("Zelda", Cheat{"Rupees", 0, 0, {"ffffffff"}, ""});
    library.AddCheat("Metroid", Cheat{"Missiles", 0, 0, {"22222222"}, ""});
    ASSERT_TRUE(SaveCodeFile(library, dir_.File("two.qbc")));

    CliRun unnamed = Cli("codes convert " + Q("two.qbc") + " " + Q("z.cht"));
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_NE(unnamed.err.find("--game NAME"), std::string::npos) << unnamed.err;
    EXPECT_EQ(Cli("codes convert --game nobody " + Q("two.qbc") + " " + Q("z.cht")).status, 1);

    ASSERT_EQ(Cli("codes convert --game zelda " + Q("two.qbc") + " " + Q("z.cht")).status, 0);
    ASSERT_EQ(Cli("codes convert --game Zelda " + Q("z.cht") + " " + Q("back.qbc")).status, 0);
    CodeLibrary back;
    ASSERT_TRUE(LoadCodeFile(back, dir_.File("back.qbc")));
    EXPECT_EQ(back.Games(), std::vector<CodeGame>{library.Game(0).ToGame()});
}

// A successful load passes the left-out cheats back to its caller without prompting. A file that
// is no cheat list fails, shows message 262 through the prompt, and leaves the three cheats
// already loaded untouched.
TEST(ChtImport, TheLeftOutCheatsAreShownWhenAFileIsLoaded) {
    TempDir dir;
    ScriptedPrompt prompt;
    WriteFileOrFail(dir.File("Golden Sun.cht"), kFourCheats);
    CodeLibrary library;
    std::vector<ChtLeftOut> leftOut;
    ASSERT_TRUE(LoadChtFile(library, dir.File("Golden Sun.cht"), "Golden Sun", leftOut));
    EXPECT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(prompt.Count(), 0u) << "the caller tells of them";
    WriteFileOrFail(dir.File("bad.cht"), "not a cheat list");
    EXPECT_FALSE(LoadChtFile(library, dir.File("bad.cht"), "G", leftOut));
    EXPECT_TRUE(prompt.SawId(262));
    EXPECT_EQ(library.CheatCount(), 3u) << "left as it was";
}

}  // namespace
}  // namespace kx
