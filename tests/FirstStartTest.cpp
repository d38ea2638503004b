/*
 * Checks the first start of a new user. With no settings file, InstallOnFirstStart quietly creates
 * the settings and the data folders. A settings file that exists in any form is left for
 * ReadSettings to report. InstallProgram keeps a code database that is already there and reports a
 * folder it cannot make. KOBALTRIX_REGISTRY and XDG_DATA_HOME point into a temp folder, so each
 * test starts with neither settings nor data.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/FirstStart.h"
#include "codes/PcCodeDatabase.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::EnvGuard;
using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// A new user: no settings file, the data folders under a fresh XDG_DATA_HOME.
class FirstStartTest : public ::testing::Test {
  protected:
    // dir_ is declared before the two guards, so its paths are ready when they are built.
    FirstStartTest()
        : registry_("KOBALTRIX_REGISTRY", dir_.File("config/settings.reg")),
          data_("XDG_DATA_HOME", dir_.File("data")) {}

    std::string RegPath() const { return dir_.File("config/settings.reg"); }
    std::string DefaultDir() const { return dir_.File("data/Morvanta/KobaltrixGBA/"); }

    TempDir dir_;
    EnvGuard registry_;
    EnvGuard data_;
    ScriptedPrompt prompt_;
};

TEST_F(FirstStartTest, WithoutSettingsTheStartIsQuietAndFindsEverythingInPlace) {
    ASSERT_TRUE(InstallOnFirstStart());
    EXPECT_TRUE(FileExists(RegPath()));
    EXPECT_TRUE(IsDirectory(DefaultDir() + "SavedGames"));

    EXPECT_EQ(ReadSettings(), 1);
    EXPECT_EQ(ProgramDirectory, DefaultDir());
    // Puts one game in the global database, so an empty list afterwards shows that
    // LoadPcCodeDatabase replaced it.
    PcCodeDatabase = CodeLibrary({CodeGame{}});  // what a previous test may have left
    EXPECT_TRUE(LoadPcCodeDatabase());
    EXPECT_TRUE(PcCodeDatabase.Games().empty());
    EXPECT_EQ(prompt_.Count(), 0u) << prompt_.Texts().front();
}

TEST_F(FirstStartTest, SettingsThatExistAreLeftForTheStartUpMessages) {
    struct Case {
        const char* what;
        std::string contents;
    } cases[] = {
        {"empty file", ""},
        {"not a registry file", "garbage"},
        {"another key only",
         "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"},
    };
    ASSERT_TRUE(MakeDirectories(dir_.File("config")));
    for (const Case& c : cases) {
        WriteFileOrFail(RegPath(), c.contents);
        ASSERT_TRUE(InstallOnFirstStart()) << c.what;
        // A settings file that exists, even an empty or unreadable one, is not rewritten, and no
        // data folder is made.
        EXPECT_EQ(ReadFileOrEmpty(RegPath()), c.contents) << c.what;
        EXPECT_FALSE(IsDirectory(DefaultDir())) << c.what;
        prompt_.Clear();
        ReadSettings();
        // ReadSettings then reports the file with message 267.
        EXPECT_TRUE(prompt_.SawId(267)) << c.what;
    }
}

TEST_F(FirstStartTest, InstallKeepsACodeDatabaseThatIsThere) {
    std::string folder = dir_.File("program");
    ASSERT_TRUE(InstallProgram(folder));
    std::string database = folder + "/PCDatabase.qbc";
    std::string empty = ReadFileOrEmpty(database);
    ASSERT_FALSE(empty.empty());

    WriteFileOrFail(database, "the user's codes");
    // Installing again, this time with a trailing slash, must keep the user's database.
    ASSERT_TRUE(InstallProgram(folder + "/"));
    EXPECT_EQ(ReadFileOrEmpty(database), "the user's codes");
}

TEST_F(FirstStartTest, AFolderThatCannotBeMadeIsReported) {
    // A plain file named file stands where a folder must go, so the folder cannot be made and the
    // error must name its path.
    WriteFileOrFail(dir_.File("file"), "x");
    std::string error;
    EXPECT_FALSE(InstallProgram(dir_.File("file/program"), &error));
    EXPECT_NE(error.find("file/program"), std::string::npos) << error;
}

}  // namespace
}  // namespace kx
