/*
 * Runs the built kobaltrix-cli program through the shell and checks its exit status, standard
 * output and standard error for the "codes show" and "codes convert" commands. Each run writes its
 * output to files in a temporary folder and reads them back. The tests cover the JSON listing,
 * converting between code file layouts, and the exit statuses and messages for failures and usage
 * errors.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "codes/CodeLibrary.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::ReadFileOrEmpty;
using test::TempDir;
using test::WriteFileOrFail;

// Result of one program run: status is the exit code, or -1 when the program did not exit
// normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CodeCliTest : public ::testing::Test {
  protected:
    // Quotes the program path and redirects both streams into files in dir_. Stdin comes from
    // /dev/null, so a program that reads input sees end of file instead of hanging. Arguments are
    // pasted in unquoted, so callers quote paths themselves.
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

    // dir_ is declared before registry_, so it is built first; registry_'s initializer depends on
    // that because it calls dir_.File.
    TempDir dir_;
    // Points KOBALTRIX_REGISTRY at a file in the temporary folder that no test writes.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("none.reg")};
};

TEST_F(CodeCliTest, ShowPrintsTheLibraryInFileOrderAsJson) {
    CodeLibrary library;
    Cheat cheat;
    // The name is the single byte E9; the expected JSON holds it as the UTF-8 pair C3 A9.
    cheat.name = "Caf\xE9";
    cheat.codes = {"0123abcd", "00000001"};
    cheat.notes = "say \"hi\"\n";
    cheat.flags = 1;
    library.AddCheat("Zelda", cheat);
    cheat.codes.pop_back();
    library.AddCheat("Alpha", cheat);
    cheat.flags = 0;
    // Game 1, cheat 0 is the Alpha cheat; only its flags change to 0, so the two games differ in
    // flags and code count.
    library.ReplaceCheat(1, 0, cheat);
    ASSERT_TRUE(library.SaveCodeFile(dir_.File("in.qbc")));

    CliRun run = Cli("--json codes show '" + dir_.File("in.qbc") + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    // Games are listed as stored, Zelda before Alpha, not sorted. Quotes and the newline in the
    // notes are escaped, and fileBytes equals what the save reported.
    EXPECT_EQ(run.out,
              "{\"games\":[{\"name\":\"Zelda\",\"cheats\":[{\"name\":\"Caf\xC3\xA9\",\"flags\":1,"
              "\"codes\":[\"0123abcd\",\"00000001\"],\"notes\":\"say \\\"hi\\\"\\n\"}]},"
              "{\"name\":\"Alpha\",\"cheats\":[{\"name\":\"Caf\xC3\xA9\",\"flags\":0,"
              "\"codes\":[\"0123abcd\"],\"notes\":\"say \\\"hi\\\"\\n\"}]}],\"fileBytes\":" +
                  std::to_string(library.fileBytes) + "}\n");

    // Without --json the output is text; the test only requires that the game name appears in it.
    CliRun plain = Cli("codes show '" + dir_.File("in.qbc") + "'");
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("Zelda"), std::string::npos);
}

TEST_F(CodeCliTest, ConvertWritesTheLayoutOfTheOutputName) {
    // The explicit length of 19 keeps the embedded zero bytes, which would otherwise end the
    // literal.
    const std::string old = std::string(
        "KXCF\x01\x00\x00\x00"
        "ab\x00\x01"
        "c\x00\x81\x01\x23\xAB\xCD",
        19);
    WriteFileOrFail(dir_.File("in.kxc"), old);
    ASSERT_EQ(
        Cli("codes convert '" + dir_.File("in.kxc") + "' '" + dir_.File("out.qbc") + "'").status,
        0);
    // 73 bytes is the current-layout size of this one-game, one-cheat library.
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("out.qbc")).size(), 73u);
    ASSERT_EQ(
        Cli("codes convert '" + dir_.File("out.qbc") + "' '" + dir_.File("back.KXC") + "'").status,
        0);
    // The upper-case .KXC extension still selects the old layout, so converting back gives the
    // input bytes exactly.
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("back.KXC")), old);
}

// Failures to read or convert exit with 1; missing or unknown subcommands and operands exit with
// 2.
TEST_F(CodeCliTest, FailuresAndUsageErrorsHaveTheirExitStatus) {
    CliRun missing = Cli("codes show '" + dir_.File("missing.qbc") + "'");
    EXPECT_EQ(missing.status, 1);
    // The program's sentence, with the system's reason.
    EXPECT_EQ(missing.err, "kobaltrix-cli: Can't open code file '" + dir_.File("missing.qbc") +
                               "' for input: No such file or directory\n");

    WriteFileOrFail(dir_.File("bad.qbc"), "not a code file");
    CliRun bad = Cli("codes convert '" + dir_.File("bad.qbc") + "' '" + dir_.File("o.qbc") + "'");
    EXPECT_EQ(bad.status, 1);
    // The program's message, then which file it was about.
    EXPECT_EQ(bad.err, "message: Not a valid code file\nkobaltrix-cli: " + dir_.File("bad.qbc") +
                           ": Not a valid code file\n");
    // A refused input must not leave an output file behind.
    EXPECT_FALSE(ReadFileOrEmpty(dir_.File("o.qbc")).size());

    EXPECT_EQ(Cli("codes").status, 2);
    EXPECT_EQ(Cli("codes show").status, 2);
    EXPECT_EQ(Cli("codes convert one").status, 2);
    EXPECT_EQ(Cli("codes frobnicate x").status, 2);
}

}  // namespace
}  // namespace kx
