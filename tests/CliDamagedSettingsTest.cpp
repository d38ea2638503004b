// The companion in scripts: a settings file that is there but damaged stops every command that
// needs the program folder with exit 1 (instead of going on in the default folder), and an
// install over it keeps the damaged file beside the new one.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::TempDir;
using test::WriteFileOrFail;

// The same shell quoting: single quotes, with each embedded quote written as '\''.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Each test gets a temporary folder. The settings file, the data home and a sim: cartridge path
// all point into it, built from dir_ because dir_ is declared first and so constructed first.
class CliDamagedSettingsTest : public ::testing::Test {
  protected:
    CliDamagedSettingsTest()
        : registry_("KOBALTRIX_REGISTRY", dir_.File("settings.reg")),
          data_("XDG_DATA_HOME", dir_.File("data")),
          cartridge_("KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge")) {}

    // Runs the program, optionally from folder. Standard output is dropped, and standard error is
    // kept in err_, overwritten on each run. Returns the exit code, or -1 when the process did not
    // exit normally.
    int Run(const std::vector<std::string>& words, const std::string& folder = std::string()) {
        std::string command = Quote(test::BuiltProgram("kobaltrix-cli"));
        if (!folder.empty()) {
            command = "cd " + Quote(folder) + " && " + command;
        }
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        command += " </dev/null >/dev/null 2>" + Quote(dir_.File("err.txt"));
        int raw = std::system(command.c_str());
        err_ = ReadFileOrEmpty(dir_.File("err.txt"));
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    TempDir dir_;
    test::EnvGuard registry_;
    test::EnvGuard data_;
    test::EnvGuard cartridge_;
    std::string err_;
};

// Two kinds of damage are covered: text that is no settings file, and a well-formed file with no
// "Program Dir". Each command must exit 1 with a "message: " line and must not create the default
// folder under the data home.
TEST_F(CliDamagedSettingsTest, CommandsStopWithExit1AndTouchNoDefaultFolder) {
    const std::string save = dir_.File("in.qbs");
    WriteFileOrFail(save, test::SaveFileBytes("Game", "Save"));
    struct Case {
        const char* settings;
        std::vector<std::string> command;
    };
    const std::string malformed = "this is no settings file\n";
    // A valid header and section holding only a "Start Page" value, so the program folder is
    // missing.
    const std::string noFolder =
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Morvanta\\Kobaltrix "
        "for GBA]\n\"Start Page\"=dword:00000001\n";
    const Case cases[] = {
        {malformed.c_str(), {"saves", "import", save}},
        {noFolder.c_str(), {"saves", "import", save}},
        {malformed.c_str(), {"cart", "save", "backup"}},
        {malformed.c_str(), {"cart", "save", "restore", save}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1] + " / " + c.settings);
        // Each case overwrites the settings file before the run.
        WriteFileOrFail(dir_.File("settings.reg"), c.settings);
        EXPECT_EQ(Run(c.command), 1);
        EXPECT_NE(err_.find("message: "), std::string::npos) << err_;
        EXPECT_FALSE(FileExists(dir_.File("data/Morvanta"))) << err_;
    }
}

// Puts value between the quotes of "Program Dir" exactly as given. Backslashes in value are not
// escaped again.
std::string SettingsWithProgramDir(const std::string& value) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Morvanta\\Kobaltrix for GBA]\n"
           "\"Program Dir\"=\"" +
           value + "\"\n\"Start Page\"=dword:00000001\n";
}

// A "Program Dir" that is no absolute folder would put the saves in "/SavedGames/" or under
// whatever folder the command runs from: the file is broken, and the command says which value.
TEST_F(CliDamagedSettingsTest, AProgramDirThatIsNoAbsoluteFolderIsBroken) {
    const std::string save = dir_.File("in.qbs");
    WriteFileOrFail(save, test::SaveFileBytes("Game", "Save"));
    ASSERT_TRUE(MakeDirectories(dir_.File("here")));
    // The empty value, the root, a doubled slash, a relative path and a drive-letter path must
    // each be refused. Running from "here" shows nothing is made in the working folder, at
    // /SavedGames or under the data home.
    for (const char* value :
         {"", "/", "//", "relative/folder", "C:\\\\Program Files\\\\Kobaltrix"}) {
        SCOPED_TRACE(value);
        WriteFileOrFail(dir_.File("settings.reg"), SettingsWithProgramDir(value));
        EXPECT_EQ(Run({"saves", "import", save}, dir_.File("here")), 1);
        EXPECT_NE(err_.find("Program Dir"), std::string::npos) << err_;
        EXPECT_TRUE(std::filesystem::is_empty(dir_.File("here"))) << err_;
        EXPECT_FALSE(FileExists("/SavedGames"));
        EXPECT_FALSE(FileExists(dir_.File("data/Morvanta"))) << err_;
    }
}

// Only the installer's part makes a program folder: a folder on a disk that is not mounted must
// not receive a new, empty store.
TEST_F(CliDamagedSettingsTest, AMissingProgramFolderIsReportedNotMade) {
    // The settings name a folder under "unmounted", which does not exist. Both commands exit 1,
    // say it is missing and leave "unmounted" absent. install then makes it, and the same import
    // succeeds.
    const std::string save = dir_.File("in.qbs");
    WriteFileOrFail(save, test::SaveFileBytes("Game", "Save"));
    const std::string program = dir_.File("unmounted/KobaltrixGBA");
    WriteFileOrFail(dir_.File("settings.reg"), SettingsWithProgramDir(program));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"saves", "import", save}, {"cart", "save", "backup"}}) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        EXPECT_EQ(Run(command), 1);
        EXPECT_NE(err_.find("missing"), std::string::npos) << err_;
        EXPECT_FALSE(PathTaken(dir_.File("unmounted"))) << err_;
    }
    ASSERT_EQ(Run({"install", program}), 0) << err_;
    EXPECT_EQ(Run({"saves", "import", save}), 0) << err_;
}

TEST_F(CliDamagedSettingsTest, InstallOverADamagedFileKeepsItAndSaysWhere) {
    // The section header is left unclosed, so the file is damaged although it still holds a
    // "Program Dir" line.
    const std::string damaged = "REGEDIT4\n[broken\n\"Program Dir\"=\"/my/own/folder\"\n";
    WriteFileOrFail(dir_.File("settings.reg"), damaged);
    ASSERT_EQ(Run({"install", dir_.File("program")}), 0) << err_;
    std::vector<std::string> kept;
    // Looks for copies named settings.reg.unreadable- plus a suffix. Exactly one must exist, it
    // must hold the damaged text unchanged, and standard error must give its full path.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind("settings.reg.unreadable-", 0) == 0) {
            kept.push_back(name);
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File(kept[0])), damaged);
    EXPECT_NE(err_.find(dir_.File(kept[0])), std::string::npos) << err_;
    EXPECT_NE(ReadFileOrEmpty(dir_.File("settings.reg")).find("program"), std::string::npos);

    // A good file is replaced without a word and nothing more is kept.
    ASSERT_EQ(Run({"install", dir_.File("program")}), 0);
    EXPECT_EQ(err_, "");
    // After a second install over a good file, only settings.reg and the one kept copy start with
    // settings.reg, so the count is 2.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        files += entry.path().filename().string().rfind("settings.reg", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 2u);
}

// With no settings file at all, the import goes ahead as a first start and succeeds.
TEST_F(CliDamagedSettingsTest, AMissingSettingsFileIsNoDamage) {
    const std::string save = dir_.File("in.qbs");
    WriteFileOrFail(save, test::SaveFileBytes("Game", "Save"));
    EXPECT_EQ(Run({"saves", "import", save}), 0) << err_;
}

}  // namespace
}  // namespace kx
