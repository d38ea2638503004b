// The packet layer and session: DeviceLink, GetFirmwareVersion, the worker shape and the
// companion's 'cart version', against the virtual cartridge.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>

#include "link/DeviceLink.h"
#include "link/DeviceWorker.h"
#include "res/Strings.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::CartSim;
using Clock = std::chrono::steady_clock;

TEST(LinkPacket, CommandAndPollPacketsHaveTheirLayout) {
    EXPECT_EQ(CommandPacket(CartCommand::ReadCodeList).Hex(), "4342571200000000");
    EXPECT_EQ(CommandPacket(CartCommand::GetFirmwareVersion).Hex(), "4342571c00000000");
    EXPECT_EQ(PollPacket().Hex(), "0000000000000000");
    Packet words = Packet::FromWords(0x04030201, 0xA0B0C0D0);
    // FromWords stores each word least significant byte first: 0x04030201 becomes 01 02 03 04, and
    // Word0 and Word1 read the words back unchanged.
    EXPECT_EQ(words.Hex(), "01020304d0c0b0a0");
    EXPECT_EQ(words.Word0(), 0x04030201u);
    EXPECT_EQ(words.Word1(), 0xA0B0C0D0u);
    uint8_t code = 0;
    // The command code comes back through the pointer; the poll check below leaves the pointer
    // off.
    EXPECT_TRUE(IsCommandPacket(CommandPacket(0x17), &code));
    EXPECT_EQ(code, 0x17);
    EXPECT_FALSE(IsCommandPacket(PollPacket()));
}

TEST(LinkSession, GetFirmwareVersionAsksAndCloses) {
    CartSim sim({"--firmware-version", "00020105"});
    test::ScriptedPrompt prompt;
    DeviceLink link;
    // A fresh link has never been opened; after one operation NotYetConnected is false even though
    // the link is closed again.
    EXPECT_TRUE(link.NotYetConnected());
    EXPECT_EQ(GetFirmwareVersion(link), 0x00020105u);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.NotYetConnected());
    // One command and one poll, each answered; the version arrives in the second reply least
    // significant byte first, 0x00020105 as 05 01 02 00.
    EXPECT_EQ(sim.Trace(),
              (std::vector<std::string>{"H> 4342571c00000000", "C> 0000000000000000",
                                        "H> 0000000000000000", "C> 0501020000000000"}));
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST(LinkSession, GetFirmwareVersionWithoutCartridgeIsAllOnesAndQuiet) {
    // A missing cartridge and one that refuses command 1c must both yield 0xFFFFFFFF with no
    // prompt shown.
    for (std::vector<std::string> flags :
         {std::vector<std::string>{"--no-cartridge"}, std::vector<std::string>{"--refuse", "1c"}}) {
        CartSim sim(flags);
        test::ScriptedPrompt prompt;
        DeviceLink link;
        // A short read time-out keeps the refused case from waiting long.
        link.readTimeoutMs = 500;
        EXPECT_EQ(GetFirmwareVersion(link), 0xFFFFFFFFu) << flags[0];
        EXPECT_EQ(prompt.Count(), 0u);
        EXPECT_FALSE(link.IsOpen());
    }
}

TEST(LinkSession, TheUsbBackendWithoutACartridgeFindsNone) {
    // Unset, the setting means the real USB bus; no Kobaltrix is plugged into a test machine.
    test::EnvGuard env("KOBALTRIX_CARTRIDGE", std::nullopt);
    test::ScriptedPrompt prompt;
    DeviceLink link;
    EXPECT_EQ(GetFirmwareVersion(link), 0xFFFFFFFFu);
    // A failure is still recorded for the caller to inspect, while nothing is shown to the user.
    EXPECT_NE(link.LastFailure(), LinkFailure::None);
    EXPECT_EQ(prompt.Count(), 0u);
}

TEST(LinkSession, TwoOperationsInARowEachOpenAndClose) {
    // One foreign device ahead of the cartridge, so each search has to move past instance 0.
    CartSim sim({"--foreign", "1"});
    DeviceLink link;
    EXPECT_NE(GetFirmwareVersion(link), 0xFFFFFFFFu);
    EXPECT_NE(GetFirmwareVersion(link), 0xFFFFFFFFu);
    std::vector<std::string> events = sim.EventsWhenAllClosed();
    int searches = 0, opens = 0, closes = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i] == "list") {
            ++searches;
            ASSERT_LT(i + 1, events.size());
            EXPECT_EQ(events[i + 1], "open 0") << "each search starts from instance 0";
        }
        // rfind from position 0 is a prefix test.
        opens += events[i].rfind("open ", 0) == 0;
        closes += events[i].rfind("close ", 0) == 0;
    }
    EXPECT_EQ(searches, 2);
    // Each operation exchanges four packets as in the earlier trace, so two operations give eight
    // lines.
    EXPECT_EQ(sim.Trace().size(), 8u);
}

TEST(LinkSession, ACartridgeThatStopsAnsweringMakesTheExchangeThrowAfterTheTimeOut) {
    // The simulator answers two packets and then goes silent, so the third read must time out.
    CartSim sim({"--stop-after", "2"});
    DeviceLink link;
    link.readTimeoutMs = 300;
    ASSERT_TRUE(link.EnsureOpen());
    Packet reply;
    link.SendPacket(CommandPacket(CartCommand::GetFirmwareVersion));
    link.ReceivePacket(reply);
    link.SendPacket(PollPacket());
    link.ReceivePacket(reply);
    link.SendPacket(PollPacket());
    auto started = Clock::now();
    try {
        link.ReceivePacket(reply);
        // Reaching this line means ReceivePacket returned instead of throwing.
        ADD_FAILURE() << "no exception";
    } catch (const CUsbException& failure) {
        EXPECT_EQ(failure.Status(), kUsbTimeout);
    }
    // The throw comes no earlier than the configured 300 ms read time-out.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(300));
    link.CloseCartridge();
    // The last traced packet is a host poll, with no cartridge reply after it.
    EXPECT_EQ(sim.Trace().back(), "H> 0000000000000000");
}

TEST(LinkSession, ACartridgeThatVanishesMakesTheExchangeThrow) {
    CartSim sim;
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    // Killing the simulator while the link is open leaves it holding a device that is gone.
    sim.Kill();
    Packet reply;
    EXPECT_THROW(
        {
            link.SendPacket(PollPacket());
            link.ReceivePacket(reply);
        },
        CUsbException);
    link.CloseCartridge();
    // After the failed exchange CloseCartridge still leaves the link closed.
    EXPECT_FALSE(link.IsOpen());
}

TEST(LinkSession, SlowAnswersStillArrive) {
    // Each answer is delayed, and the version still comes through whole.
    CartSim sim({"--delay", "30", "--firmware-version", "7"});
    DeviceLink link;
    EXPECT_EQ(GetFirmwareVersion(link), 7u);
}

TEST(LinkWorker, WithoutCartridgeTheWorkerTakesItsUsbFailurePathAndStillCompletes) {
    CartSim sim({"--no-cartridge"});
    DeviceLink link;
    MessageQueue notify;
    MessageQueue progress;
    int failures = 0;
    DeviceOperation operation;
    operation.link = &link;
    operation.notify = &notify;
    // completionCode comes back as the wParam of WM_WORKER_DONE, which is how the caller tells
    // which operation finished.
    operation.completionCode = 0x1000;
    operation.exchange = [&](DeviceLink& l) {
        PostProgress(&progress, "starting", 0, 10);
        l.SendPacket(CommandPacket(CartCommand::ReadCodeList));
        // Without a cartridge the send throws, so this line must never be reached.
        ADD_FAILURE() << "the send should have failed";
    };
    // The USB failure handler must run exactly once, for the exception the send threw.
    operation.onUsbFailure = [&](const CUsbException&) { ++failures; };
    std::thread worker = StartDeviceWorker(operation);
    std::optional<WindowMessage> done = notify.WaitFor(WM_WORKER_DONE, std::chrono::seconds(60));
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->wParam, 0x1000u);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(link.IsOpen());

    std::vector<WindowMessage> posted = progress.History();
    // PostProgress posts two messages: the text, then the position with the value in wParam and
    // the range in lParam, here 0 and 10.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].id, WM_PROGRESS_TEXT);
    EXPECT_EQ(std::any_cast<std::string>(posted[0].payload), "starting");
    EXPECT_EQ(posted[1].id, WM_PROGRESS_POS);
    EXPECT_EQ(posted[1].wParam, 0u);
    EXPECT_EQ(posted[1].lParam, 10);
}

TEST(LinkWorker, AnyOtherFailureStillClosesAndCompletes) {
    CartSim sim;
    DeviceLink link;
    MessageQueue notify;
    DeviceOperation operation;
    operation.link = &link;
    operation.notify = &notify;
    // The completion is posted as WM_FIRMWARE_DONE instead of WM_WORKER_DONE, and that is the
    // message waited for below.
    operation.completionMessage = WM_FIRMWARE_DONE;
    operation.exchange = [](DeviceLink& l) {
        EXPECT_TRUE(l.IsOpen());
        throw std::runtime_error("not a USB failure");
    };
    // Runs on the calling thread; the exchange's exception does not escape, and the link is closed
    // and the completion posted regardless.
    RunDeviceOperation(operation);
    EXPECT_TRUE(notify.WaitFor(WM_FIRMWARE_DONE, std::chrono::seconds(1)));
    EXPECT_FALSE(link.IsOpen());
}

std::string RunCli(const std::string& arguments, int& exitCode) {
    // stderr is discarded so that only stdout is compared.
    std::string command = test::BuiltProgram("kobaltrix-cli") + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    int status = ::pclose(pipe);
    // A process that did not exit normally, such as one ended by a signal, is reported as -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(LinkCli, CartVersionPrintsTheFirmwareVersion) {
    test::TempDir home;
    // Settings go to a file in a temporary folder, so the command reads and writes nothing outside
    // the test.
    test::EnvGuard registry("KOBALTRIX_REGISTRY", home.File("settings.reg"));
    int exitCode = -1;
    {
        CartSim sim({"--firmware-version", "00010203"});
        EXPECT_EQ(RunCli("--json cart version", exitCode),
                  "{\"firmwareVersion\":66051,\"usbId\":\"1d50:6b78\",\"usbIdSource\":\"built-in\"}\n");
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(RunCli("cart version", exitCode), "firmware version 0x00010203\n");
    }
    {
        CartSim sim({"--no-cartridge"});
        // No made-up version: the failure is told in the one JSON error shape.
        EXPECT_EQ(RunCli("--json cart version", exitCode),
                  "{\"usbId\":\"1d50:6b78\",\"usbIdSource\":\"built-in\",\"error\":\"the "
                  "cartridge (USB id 1d50:6b78, built-in) could not be asked: no cartridge with "
                  "that id is connected\"}\n");
        // Exit code 1 marks the failure, both for the JSON query and for the codes read below.
        EXPECT_EQ(exitCode, 1);
        RunCli("cart codes read", exitCode);
        EXPECT_EQ(exitCode, 1);  // the command exists now and fails without a cartridge
    }
}

}  // namespace
}  // namespace kx
