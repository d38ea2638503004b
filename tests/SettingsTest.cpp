/*
 * Tests reading and writing the program's settings, held in a registry-export text file. registry_
 * sets an environment variable to settings.reg in the temp folder for the length of each test.
 * ReadSettings returns the start page, falling back to 1; it sets ProgramDirectory and shows
 * message 267, 268 or 269 when the key, folder value or page value is missing or bad.
 * WriteStartPage stores the page at exit: it keeps the key's other values, and leaves a missing or
 * broken file as it was. A last test checks that RegistryFile keeps other keys, value types and
 * escapes through a parse and rewrite.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::EnvGuard;
using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// The one key the settings live under, with the CRLF line end used by registry exports.
const char kKeyLine[] = "[HKEY_LOCAL_MACHINE\\Software\\Morvanta\\Kobaltrix for GBA]\r\n";

// Builds a file with the export header, a blank line, the key line, then the given value lines.
std::string RegFile(const std::string& values) {
    return std::string("Windows Registry Editor Version 5.00\r\n\r\n") + kKeyLine + values;
}

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() : registry_("KOBALTRIX_REGISTRY", dir_.File("settings.reg")) {}

    std::string RegPath() const { return dir_.File("settings.reg"); }

    TempDir dir_;
    EnvGuard registry_;
    ScriptedPrompt prompt_;
};

TEST_F(SettingsTest, MissingKeyGives267AtStartAndAtExitAndCreatesNothing) {
    // With no key, the start page falls back to 1 and the folder to the default.
    EXPECT_EQ(ReadSettings(), 1);
    EXPECT_EQ(ProgramDirectory, DefaultProgramDirectory());
    EXPECT_TRUE(prompt_.SawId(267));
    prompt_.Clear();
    // Writing at exit with no key reports 267 again and must not create the file.
    WriteStartPage(2);
    EXPECT_TRUE(prompt_.SawId(267));
    EXPECT_FALSE(FileExists(RegPath()));
}

TEST_F(SettingsTest, ProgramDirGetsOneSeparatorAppendedEvenWhenItHasOne) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"/opt/kx", "/opt/kx/"}, {"/opt/kx/", "/opt/kx//"}};
    for (const Case& c : cases) {
        WriteFileOrFail(RegPath(), RegFile(std::string("\"Program Dir\"=\"") + c.value +
                                           "\"\r\n\"Start Page\"=dword:00000002\r\n"));
        EXPECT_EQ(ReadSettings(), 2);
        EXPECT_EQ(ProgramDirectory, c.expected);
    }
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Program Dir missing, not a string, or 256 characters long gives 268 and the default folder. A
// bad or missing Start Page gives 269 but keeps the folder already read. The page is 1 in every
// case.
TEST_F(SettingsTest, BadValuesGiveTheirMessageAndKeepWhatWasRead) {
    struct Case {
        std::string values;
        int message;
        std::string directory;
    } cases[] = {
        {"\"Start Page\"=dword:00000002\r\n", 268, DefaultProgramDirectory()},
        {"\"Program Dir\"=dword:00000001\r\n\"Start Page\"=dword:00000002\r\n", 268,
         DefaultProgramDirectory()},
        {"\"Program Dir\"=\"" + std::string(256, 'a') + "\"\r\n\"Start Page\"=dword:2\r\n", 268,
         DefaultProgramDirectory()},
        {"\"Program Dir\"=\"/opt/kx\"\r\n\"Start Page\"=\"2\"\r\n", 269, "/opt/kx/"},
        {"\"Program Dir\"=\"/opt/kx\"\r\n", 269, "/opt/kx/"},
    };
    for (const Case& c : cases) {
        prompt_.Clear();
        WriteFileOrFail(RegPath(), RegFile(c.values));
        EXPECT_EQ(ReadSettings(), 1) << c.values;
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(c.message)}) << c.values;
        EXPECT_EQ(ProgramDirectory, c.directory) << c.values;
    }
}

// A "Program Dir" that is no absolute folder (empty, the root, relative, a Windows path) would
// put the saves in "/SavedGames/" or under the folder the program runs from: the settings are
// broken (267, and the default folder as its fall-back), and the value is named for the CLI.
TEST_F(SettingsTest, AProgramDirThatIsNoAbsoluteFolderIsABrokenFile) {
    // The last value is written with doubled backslashes, as a registry export escapes them.
    for (const char* value : {"", "/", "///", "kx", "./kx", "C:\\\\Program Files\\\\KX"}) {
        SCOPED_TRACE(value);
        prompt_.Clear();
        WriteFileOrFail(RegPath(), RegFile(std::string("\"Program Dir\"=\"") + value +
                                           "\"\r\n\"Start Page\"=dword:00000002\r\n"));
        bool damaged = false;
        std::string why;
        EXPECT_EQ(ReadSettings(&damaged, &why), 1);
        EXPECT_TRUE(damaged);
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(267)});
        EXPECT_EQ(ProgramDirectory, DefaultProgramDirectory());
        // The reason returned for the command line names the bad value.
        EXPECT_NE(why.find("Program Dir"), std::string::npos) << why;
    }
}

TEST_F(SettingsTest, LongestProgramDirIsAccepted) {
    // "/" plus 254 characters is 255 in all, one shorter than the 256 refused above.
    std::string dir = "/" + std::string(254, 'd');
    WriteFileOrFail(RegPath(),
                    RegFile("\"Program Dir\"=\"" + dir + "\"\r\n\"Start Page\"=dword:1\r\n"));
    EXPECT_EQ(ReadSettings(), 1);
    EXPECT_EQ(ProgramDirectory, dir + "/");
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(SettingsTest, PageWrittenAtExitIsThePageReadAtNextStart) {
    // InstallSettings writes the key and creates the program folder with its SavedGames subfolder.
    ASSERT_TRUE(InstallSettings(dir_.File("prog")));
    EXPECT_EQ(ReadSettings(), 1);
    EXPECT_EQ(ProgramDirectory, dir_.File("prog/"));
    EXPECT_TRUE(IsDirectory(dir_.File("prog/SavedGames")));
    WriteStartPage(2);
    EXPECT_EQ(ReadSettings(), 2);
    // The other values of the key survive the rewrite.
    auto key =
        RegistryKey::Open(RegPath(), "HKEY_LOCAL_MACHINE\\Software\\Morvanta\\Kobaltrix for GBA");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Query("NotifyAboutUpgrades"));
    // Value names are matched regardless of case, and the installed values keep their dword type.
    EXPECT_EQ(key->Query("notifyaboutfirmware")->type, RegType::Dword);
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(SettingsTest, BrokenFileCountsAsMissingKeyAndIsNeverRewritten) {
    const std::string broken[] = {
        "",
        "not a registry file\n",
        RegFile("\"Program Dir\"=\"/opt/kx\r\n"),       // unterminated string
        RegFile("\"Start Page\"=dword:zz\r\n"),         // bad number
        RegFile("\"Start Page\"=dword:123456789\r\n"),  // too many digits
        "Windows Registry Editor Version 5.00\r\n\"Start Page\"=dword:1\r\n",  // no key
        std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Soft"),
        RegFile("\"Program Dir\"=\"/opt\"\"\r\n"),  // text after the string
    };
    for (const std::string& bytes : broken) {
        prompt_.Clear();
        WriteFileOrFail(RegPath(), bytes);
        EXPECT_EQ(ReadSettings(), 1);
        EXPECT_TRUE(prompt_.SawId(267));
        WriteStartPage(2);
        // A broken file is not rewritten at exit: its bytes stay exactly as they were.
        EXPECT_EQ(ReadFileOrEmpty(RegPath()), bytes);
    }
}

TEST_F(SettingsTest, FailedWriteAtExitGives267AndKeepsTheOldFile) {
    ASSERT_TRUE(InstallSettings(dir_.File("prog")));
    std::string before = ReadFileOrEmpty(RegPath());
    // A file-size limit makes every write fail as on a full disk, even for root.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // An 8-byte limit is too small for any settings file.
    tiny.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &tiny);
    WriteStartPage(2);
    // The limit is restored before the assertions, which read and list files.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(prompt_.SawId(267));
    EXPECT_EQ(ReadFileOrEmpty(RegPath()), before);
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        leftovers.push_back(entry.path().filename().string());
    }
    std::sort(leftovers.begin(), leftovers.end());
    // Only the program folder and the untouched settings file remain, so the failed write left no
    // other file behind.
    EXPECT_EQ(leftovers, (std::vector<std::string>{"prog", "settings.reg"}));
}

TEST(RegistryFileTest, KeepsOtherKeysTypesAndEscapesThroughARewrite) {
    RegistryFile file;
    std::string text =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Other]\n"
        "\"Blob\"=hex:01,02,\\\n  03\n@=\"default\"\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Morvanta\\Kobaltrix for GBA]\n"
        "\"Program Dir\"=\"C:\\\\Games \\\"x\\\"\"\n";
    // The input has a hex value continued on a second line, a default "@" value, and a string with
    // escaped backslashes and quotes.
    ASSERT_TRUE(file.Parse(text));
    const RegSection* key =
        file.FindKey("hkey_local_machine\\software\\morvanta\\kobaltrix for gba");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->values[0].text, "C:\\Games \"x\"");
    RegistryFile again;
    // Parsing the serialized text and serializing again must give the same text.
    ASSERT_TRUE(again.Parse(file.Serialize()));
    EXPECT_EQ(again.Serialize(), file.Serialize());
    // The hex value is kept as an Other type rather than dropped.
    EXPECT_EQ(again.FindKey("HKEY_CURRENT_USER\\Other")->values[0].type, RegType::Other);
}

}  // namespace
}  // namespace kx
