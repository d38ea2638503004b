// The companion's command-line conventions: help and version, usage errors, "--", text at the
// edges (UTF-8 arguments and paths), the JSON error object, progress and the first start.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "link/CartState.h"
#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"
#include "tests/support/CartSim.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::EnvGuard;
using test::ReadFileOrEmpty;
using test::TempDir;
using test::WriteFileOrFail;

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

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CliConventions : public ::testing::Test {
  protected:
    // Runs the companion in the test's folder.
    CliRun Run(const std::vector<std::string>& words) {
        std::string command =
            "cd " + Quote(dir_.Path()) + " && " + Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        command += " </dev/null >" + Quote(dir_.File("out")) + " 2>" + Quote(dir_.File("err"));
        int raw = std::system(command.c_str());
        CliRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    std::string PutSave(const std::string& path, const std::string& game) {
        SaveRecord record;
        record.version = 0x000F0000;
        record.gameName = game;
        record.saveName = "Save";
        record.data.assign(24, 'd');
        EXPECT_TRUE(WriteSaveFile(path, record));
        return path;
    }

    TempDir dir_;
    EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("config/settings.reg")};
    EnvGuard data_{"XDG_DATA_HOME", dir_.File("data")};
};

TEST_F(CliConventions, HelpAndVersionPrintAndSucceed) {
    CliRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kobaltrix-cli ") + KX_PROGRAM_VERSION_STRING + "\n");

    struct Case {
        std::vector<std::string> words;
        const char* shows;
    } cases[] = {
        {{"--help"}, "online"},
        {{"codes", "--help"}, "convert"},
        {{"codes", "convert", "--help"}, "OUT"},
        {{"cart", "firmware", "flash", "-h"}, "FILE"},
        {{"online", "search", "--help"}, "--saves"},
    };
    for (const Case& c : cases) {
        CliRun run = Run(c.words);
        EXPECT_EQ(run.status, 0) << c.words.back();
        EXPECT_TRUE(Contains(run.out, c.shows)) << run.out;
    }
    // Nothing was set up for a help text.
    EXPECT_FALSE(FileExists(dir_.File("config/settings.reg")));
}

TEST_F(CliConventions, UnknownOptionsAndMissingArgumentsAreUsageErrors) {
    for (std::vector<std::string> words : {std::vector<std::string>{"--frobnicate", "codes"},
                                           {"codes", "show", "x.qbc", "--frobnicate"},
                                           {"codes", "show"},
                                           {"codes", "show", "a.qbc", "b.qbc"},
                                           {"saves", "store"},
                                           {"--yes", "--no", "cart", "version"},
                                           {"online", "search", "x", "--codes", "--saves"},
                                           {"nonsense"},
                                           {}}) {
        CliRun run = Run(words);
        EXPECT_EQ(run.status, 2) << (words.empty() ? "" : words.front());
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
}

TEST_F(CliConventions, DoubleDashEndsTheOptions) {
    PutSave(dir_.File("-v.qbs"), "Dash");
    CliRun run = Run({"--json", "saves", "show", "--", "-v.qbs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\"gameName\":\"Dash\"")) << run.out;
    EXPECT_EQ(Run({"saves", "show", "-v.qbs"}).status, 2);
}

TEST_F(CliConventions, PathsPrintAsTheirUtf8Bytes) {
    std::string folder = dir_.File("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本
    ASSERT_TRUE(MakeDirectories(folder));
    PutSave(folder + "/Caf\xC3\xA9.qbs", "Caf\xE9");
    CliRun run = Run({"--json", "saves", "store", folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\"name\":\"Caf\xC3\xA9\"")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\"path\":\"" + folder + "/Caf\xC3\xA9.qbs\"")) << run.out;

    // A name that is not UTF-8 at all still gives valid JSON, never a Windows-1252 reading.
    std::string latin1 = dir_.File("latin1");
    ASSERT_TRUE(MakeDirectories(latin1));
    PutSave(latin1 + "/Caf\xE9.qbs", "G");
    run = Run({"--json", "saves", "store", latin1});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "/Caf\xEF\xBF\xBD.qbs\"")) << run.out;
}

TEST_F(CliConventions, TextTheCodePageCannotHoldIsRefusedByName) {
    CliRun run = Run({"online", "search", "\xE6\x97\xA5 Golf \xE6\x97\xA5", "--codes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "search text")) << run.err;
    EXPECT_TRUE(Contains(run.err, "U+65E5")) << run.err;
    EXPECT_FALSE(Contains(run.err, "U+65E5, U+65E5")) << run.err;

    run = Run({"--json", "online", "search", "Golf\xFF", "--saves"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "byte 0xFF")) << run.err;
    EXPECT_TRUE(Contains(run.out, "{\"error\":\"The search text holds characters")) << run.out;
}

TEST_F(CliConventions, AFailedJsonCommandPrintsOneErrorObject) {
    std::string missing = dir_.File("missing.qbc");
    CliRun run = Run({"--json", "codes", "show", missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "{\"error\":\"Can't open code file '" + missing + "' for input\"}\n");
    // Without --json the failure is told on standard error only, as before.
    run = Run({"codes", "show", missing});
    EXPECT_EQ(run.out, "");
}

TEST_F(CliConventions, AFirstCommandSetsUpANewUser) {
    std::string save = PutSave(dir_.File("s.qbs"), "First");
    CliRun run = Run({"--json", "saves", "import", save});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string program = dir_.File("data/Morvanta/KobaltrixGBA");
    EXPECT_TRUE(FileExists(dir_.File("config/settings.reg")));
    EXPECT_TRUE(FileExists(program + "/PCDatabase.qbc"));
    EXPECT_TRUE(Contains(run.out, "{\"path\":\"" + program + "/SavedGames/")) << run.out;
}

TEST_F(CliConventions, InstallMakesTheSameAsTheFirstStart) {
    ASSERT_EQ(Run({"install", dir_.File("mine")}).status, 0);
    EXPECT_TRUE(IsDirectory(dir_.File("mine/SavedGames")));
    EXPECT_TRUE(FileExists(dir_.File("mine/PCDatabase.qbc")));
    EXPECT_EQ(Run({"install", "--", dir_.File("other"), "extra"}).status, 2);
}

TEST_F(CliConventions, LongCartridgeWorkShowsProgressUnlessQuiet) {
    ASSERT_EQ(Run({"install", dir_.File("program")}).status, 0);
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    // Standard error is a file here: plain lines, each with its percentage.
    CliRun run = Run({"cart", "save", "backup"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("[0-9]+% [0-9]+\\.[0-9] KiB/s\n")))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "\r")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Reading save.. 1 / 8K done.. "))
        << run.err;  // the dialog's text, one line

    run = Run({"--quiet", "cart", "save", "backup"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kx
