// The cartridge's USB id: parsing, the environment over the settings over the built-in id, the
// companion's udev-rule and cart version, and the search finding a cartridge under another id.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "link/DeviceLink.h"
#include "link/UsbId.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "platform/Settings.h"
#include "res/Constants.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::EnvGuard;
using test::TempDir;

// Each case pins ParseUsbId. The accepted form is two hex fields of one to four digits, in either
// case, around one colon. An empty side, a fifth digit, a third field, a non-hex letter, a leading
// blank or a 0x prefix gives nullopt.
TEST(UsbIdTest, ParsesOnlyTwoHexWordsAroundAColon) {
    struct Case {
        const char* text;
        std::optional<UsbId> id;
    };
    for (const Case& c :
         {Case{"1d50:6b78", UsbId{0x1d50, 0x6b78}}, Case{"16C0:05DC", UsbId{0x16c0, 0x05dc}},
          Case{"1:2", UsbId{1, 2}}, Case{"", std::nullopt}, Case{"1d50", std::nullopt},
          Case{"1d50:", std::nullopt}, Case{":6b78", std::nullopt},
          Case{"1d500:6b78", std::nullopt}, Case{"1d50:6b78:1", std::nullopt},
          Case{"xyz:6b78", std::nullopt}, Case{" 1d50:6b78", std::nullopt},
          Case{"0x1d:6b78", std::nullopt}}) {
        EXPECT_EQ(ParseUsbId(c.text), c.id) << c.text;
    }
    // FormatUsbId pads each field to four lowercase digits: 0x5dc becomes "05dc".
    EXPECT_EQ(FormatUsbId(UsbId{0x16c0, 0x5dc}), "16c0:05dc");
    EXPECT_EQ(BuiltInUsbId(), (UsbId{kCartridgeVendorId, kCartridgeProductId}));
}

// Each test gets its own settings file through KOBALTRIX_REGISTRY and starts with the id variable
// unset, so only what the test itself writes is configured.
class ConfiguredUsbIdTest : public ::testing::Test {
  protected:
    // Installs the settings under the temporary directory, then writes the "USB Id" value and
    // flushes it to the file before any read.
    void WriteSetting(const std::string& value) {
        ASSERT_TRUE(InstallSettings(dir_.File("program"), nullptr));
        auto key = RegistryKey::Open(RegistryFilePath(), kRegistryKeyPath);
        ASSERT_TRUE(key.has_value());
        key->SetString(kValueUsbId, value);
        ASSERT_TRUE(key->Flush());
    }

    TempDir dir_;
    EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("settings.reg")};
    EnvGuard variable_{kUsbIdVariable, std::nullopt};
};

// The three layers are checked in turn: with nothing set the built-in id applies and no problem is
// given, a setting overrides it, and the variable overrides the setting.
TEST_F(ConfiguredUsbIdTest, TheEnvironmentWinsOverTheSettingsOverTheBuiltInId) {
    ConfiguredUsbId none = ConfiguredCartridgeUsbId();
    EXPECT_EQ(none.id, BuiltInUsbId());
    EXPECT_EQ(none.source, UsbIdSource::BuiltIn);
    EXPECT_EQ(none.problem, "");

    WriteSetting("16c0:05dc");
    ConfiguredUsbId setting = ConfiguredCartridgeUsbId();
    EXPECT_EQ(setting.id, (UsbId{0x16c0, 0x05dc}));
    EXPECT_EQ(setting.source, UsbIdSource::Settings);

    EnvGuard environment(kUsbIdVariable, "abcd:1234");
    ConfiguredUsbId variable = ConfiguredCartridgeUsbId();
    EXPECT_EQ(variable.id, (UsbId{0xabcd, 0x1234}));
    EXPECT_EQ(variable.source, UsbIdSource::Environment);
}

// A malformed variable is passed over in favour of the setting, and the problem text names the
// variable and its value. Once that scope ends the variable is unset again, and a malformed
// setting falls back to the built-in id.
TEST_F(ConfiguredUsbIdTest, AMalformedValueIsPassedOverAndNamed) {
    WriteSetting("16c0:05dc");
    {
        EnvGuard environment(kUsbIdVariable, "cartridge");
        ConfiguredUsbId configured = ConfiguredCartridgeUsbId();
        EXPECT_EQ(configured.id, (UsbId{0x16c0, 0x05dc}));
        EXPECT_EQ(configured.source, UsbIdSource::Settings);
        EXPECT_NE(configured.problem.find("KOBALTRIX_USB_ID='cartridge'"), std::string::npos);
    }
    WriteSetting("16c0");
    ConfiguredUsbId configured = ConfiguredCartridgeUsbId();
    EXPECT_EQ(configured.id, BuiltInUsbId());
    EXPECT_NE(configured.problem.find("\"USB Id\"='16c0'"), std::string::npos);
}

TEST(UsbIdTest, TheRuleAndTheAccessMessageNameTheIdThePathAndTheCommands) {
    EXPECT_NE(UdevRuleFor(UsbId{0x16c0, 0x05dc})
                  .find("ATTR{idVendor}==\"16c0\", ATTR{idProduct}==\"05dc\", MODE=\"0660\", "
                        "TAG+=\"uaccess\"\n"),
              std::string::npos);
    std::string text = UsbAccessDeniedText(UsbId{0x16c0, 0x05dc});
    for (const char* part :
         {"16c0:05dc", "/etc/udev/rules.d/70-kobaltrix.rules",
          "kobaltrix-cli udev-rule | sudo tee /etc/udev/rules.d/70-kobaltrix.rules",
          "sudo udevadm control --reload-rules", "sudo udevadm trigger"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // The rule shipped with the program is the built-in id's (its comments aside).
    std::string shipped;
    ASSERT_TRUE(ReadWholeFile(test::SourceFile("udev/70-kobaltrix.rules"), shipped));
    // Splits the text on newlines and drops lines that start with '#'. A blank line is kept as an
    // empty string, and text after the last newline is never collected.
    auto ruleLines = [](const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            if (text[start] != '#') {
                lines.push_back(text.substr(start, end - start));
            }
        }
        return lines;
    };
    EXPECT_EQ(ruleLines(UdevRuleFor(BuiltInUsbId())), ruleLines(shipped));
    // The shipped file holds exactly one rule line.
    EXPECT_EQ(ruleLines(shipped).size(), 1u);
}

// The simulator answers only under 16c0:05dc. With no setting in the file and no variable, the
// search uses the built-in id and reports NoCartridge.
TEST(UsbIdTest, TheSearchFindsACartridgeUnderTheConfiguredIdOnly) {
    test::CartSim sim({"--usb-id", "16c0:05dc", "--foreign", "2"});
    TempDir dir;
    EnvGuard registry("KOBALTRIX_REGISTRY", dir.File("none.reg"));
    {
        EnvGuard variable(kUsbIdVariable, std::nullopt);
        DeviceLink link;
        EXPECT_FALSE(link.EnsureOpen());
        EXPECT_EQ(link.LastFailure(), LinkFailure::NoCartridge);
        link.CloseCartridge();
    }
    EnvGuard variable(kUsbIdVariable, "16c0:05dc");
    DeviceLink link;
    EXPECT_NE(GetFirmwareVersion(link), 0xFFFFFFFFu);
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built companion through the shell, with input from /dev/null and its output and errors
// in files under dir. The status is the exit code, or -1 when the process did not exit normally.
CliRun RunCli(const TempDir& dir, const std::string& words) {
    std::string command = "'" + test::BuiltProgram("kobaltrix-cli") + "' " + words +
                          " </dev/null >'" + dir.File("out") + "' 2>'" + dir.File("err") + "'";
    int raw = std::system(command.c_str());
    return CliRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFileOrEmpty(dir.File("out")),
                  test::ReadFileOrEmpty(dir.File("err"))};
}

TEST(UsbIdTest, TheCompanionPrintsTheRuleAndShowsTheIdInUse) {
    TempDir dir;
    EnvGuard registry("KOBALTRIX_REGISTRY", dir.File("settings.reg"));
    EnvGuard variable(kUsbIdVariable, "16c0:05dc");
    CliRun rule = RunCli(dir, "udev-rule");
    EXPECT_EQ(rule.status, 0) << rule.err;
    EXPECT_EQ(rule.out, UdevRuleFor(UsbId{0x16c0, 0x05dc}));
    // Exit codes: 0 on success, 2 for an extra word, and 1 once the variable is malformed.
    EXPECT_EQ(RunCli(dir, "udev-rule extra").status, 2);
    CliRun help = RunCli(dir, "--help");
    EXPECT_NE(help.out.find("lsusb"), std::string::npos);
    EXPECT_NE(help.out.find("KOBALTRIX_USB_ID"), std::string::npos);

    test::CartSim sim({"--usb-id", "16c0:05dc"});
    CliRun version = RunCli(dir, "--json cart version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(
        version.out,
        "{\"firmwareVersion\":65536,\"usbId\":\"16c0:05dc\",\"usbIdSource\":\"environment\"}\n");
    EnvGuard malformed(kUsbIdVariable, "nonsense");
    EXPECT_EQ(RunCli(dir, "udev-rule").status, 1);
}

}  // namespace
}  // namespace kx
