// The USB transport over the virtual cartridge: the search, opening, control requests and
// reads with a time-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "link/DeviceLink.h"
#include "link/DeviceWorker.h"
#include "link/UsbDevice.h"
#include "link/UsbPipe.h"
#include "res/Strings.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::CartSim;

// Counts whole-line matches only, so a prefix of another event is not counted.
size_t CountLines(const std::vector<std::string>& lines, const std::string& wanted) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), wanted));
}

TEST(LinkTransport, WithoutCartridgeTheSearchEndsAtTheFirstMissingInstance) {
    CartSim sim({"--no-cartridge"});
    // A device set exists even with no cartridge; it is null only when no virtual cartridge
    // listens, as a later test shows.
    std::unique_ptr<UsbDriver> set = TakeDeviceSet();
    ASSERT_TRUE(set);
    CUsbDevice device;
    // Instance 0 is already missing, so the search stops there.
    EXPECT_EQ(device.Open(0, set.get(), kUsbioInterfaceGuid), kUsbNoSuchInstance);
    EXPECT_FALSE(device.IsOpen());

    DeviceLink link;
    EXPECT_FALSE(link.OpenCartridge());
    EXPECT_EQ(link.LastFailure(), LinkFailure::NoCartridge);
    // The failed search opened no device: no open of instance 0 was logged.
    EXPECT_EQ(CountLines(sim.Events(), "open 0"), 0u) << "no device was touched";
}

TEST(LinkTransport, ForeignDevicesAreOpenedReadClosedAndSkipped) {
    CartSim sim({"--foreign", "2"});
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    link.CloseCartridge();

    std::vector<std::string> events = sim.EventsWhenAllClosed();
    // Foreign instances 0 and 1 each get one open, two control requests and a close, in that
    // order, before the search moves on.
    for (std::string instance : {"0", "1"}) {
        std::vector<std::string> own;  // the events of this instance, in order
        for (const std::string& event : events) {
            if (event == "open " + instance || event == "close " + instance ||
                event.rfind("ioctl " + instance + " ", 0) == 0) {
                own.push_back(event);
            }
        }
        EXPECT_EQ(own, (std::vector<std::string>{
                           "open " + instance, "ioctl " + instance + " 8094206c 00000000",
                           "ioctl " + instance + " 80942006 00000000", "close " + instance}));
    }
    // The cartridge sits at instance 2 and is opened three times, as the message lists.
    EXPECT_EQ(CountLines(events, "open 2"), 3u) << "probe, reopened probe, OUT pipe";
}

TEST(LinkTransport, TheSearchGivesUpAfterInstance126) {
    // 130 foreign devices leave no cartridge within the range the search covers.
    CartSim sim({"--foreign", "130"});
    DeviceLink link;
    EXPECT_FALSE(link.OpenCartridge());
    EXPECT_EQ(link.LastFailure(), LinkFailure::NoCartridge);
    std::vector<std::string> events = sim.EventsWhenAllClosed();
    EXPECT_EQ(CountLines(events, "open 126"), 1u);
    EXPECT_EQ(CountLines(events, "open 127"), 0u);
    // Instances 0 through 126 are each opened once, 127 opens in all, and instance 127 is never
    // tried.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("open ", 0) == 0; }),
              127);
}

TEST(LinkTransport, OpenOnAnOpenObjectDoesNotReopen) {
    CartSim sim;
    std::unique_ptr<UsbDriver> set = TakeDeviceSet();
    ASSERT_TRUE(set);
    CUsbDevice device;
    ASSERT_EQ(device.Open(0, set.get(), kUsbioInterfaceGuid), kUsbOk);
    // Open on an already open device returns success without reopening or checking its arguments;
    // only one open of instance 0 is logged.
    EXPECT_EQ(device.Open(0, set.get(), kUsbioInterfaceGuid), kUsbOk);
    EXPECT_EQ(device.Open(5, set.get(), nullptr), kUsbOk) << "nothing is checked when open";
    device.Close();
    EXPECT_EQ(CountLines(sim.Events(), "open 0"), 1u);
}

TEST(LinkTransport, OpenChecksItsArguments) {
    CartSim sim;
    std::unique_ptr<UsbDriver> set = TakeDeviceSet();
    CUsbDevice device;
    // A device set without an interface GUID is an invalid parameter, while no set at all opens by
    // instance number.
    EXPECT_EQ(device.Open(0, set.get(), nullptr), kUsbInvalidParameter);
    EXPECT_EQ(device.Open(0, nullptr, nullptr), kUsbOk) << "by instance number alone";
    device.Close();
    // After Close, requests report the device as not open.
    EXPECT_EQ(device.ResetDevice(), kUsbDeviceNotOpen);
    uint8_t descriptor[kDeviceDescriptorSize];
    EXPECT_EQ(device.GetDeviceDescriptor(descriptor), kUsbDeviceNotOpen);
}

TEST(LinkTransport, AnotherApiVersionClosesTheHandle) {
    // The simulator reports another API version; Open fails, and the handle it had opened is
    // closed as the last logged event.
    CartSim sim({"--api-version", "0140"});
    std::unique_ptr<UsbDriver> set = TakeDeviceSet();
    ASSERT_TRUE(set);
    CUsbDevice device;
    EXPECT_EQ(device.Open(0, set.get(), kUsbioInterfaceGuid), kUsbApiVersionMismatch);
    EXPECT_FALSE(device.IsOpen());
    std::vector<std::string> events = sim.EventsWhenAllClosed();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[events.size() - 1], "close 0");

    DeviceLink link;
    EXPECT_FALSE(link.OpenCartridge());
}

TEST(LinkTransport, AReadNeverAnsweredTimesOutAndLeavesTheBufferAlone) {
    CartSim sim;
    DeviceLink link;
    ASSERT_TRUE(link.EnsureOpen());
    uint8_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);
    uint32_t length = sizeof buffer;
    auto started = std::chrono::steady_clock::now();
    // The read waits out its 200 ms, sets length to 0 and writes nothing into the buffer.
    EXPECT_EQ(link.inPipe.Read(buffer, length, 200), kUsbTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_EQ(length, 0u);

    // The next exchange is unaffected: its answer arrives whole in the next read's buffer.
    link.SendPacket(CommandPacket(CartCommand::GetFirmwareVersion));
    Packet reply;
    link.ReceivePacket(reply);
    // The reply lands in the packet, while the timed-out read's buffer keeps all its 0xAA bytes.
    EXPECT_EQ(reply.bytes[0], 0);
    EXPECT_TRUE(
        std::all_of(std::begin(buffer), std::end(buffer), [](uint8_t b) { return b == 0xAA; }));
    link.CloseCartridge();
}

TEST(LinkTransport, ControlRequestsFollowTheDriversRules) {
    CartSim sim;
    std::unique_ptr<UsbDriver> set = TakeDeviceSet();
    CUsbPipe pipe;
    ASSERT_EQ(pipe.Open(0, set.get(), kUsbioInterfaceGuid), kUsbOk);
    // A pipe cannot be bound before SetConfiguration has been sent.
    EXPECT_EQ(pipe.Bind(0, kCartridgeInEndpoint, set.get(), kUsbioInterfaceGuid),
              kUsbNotConfigured);
    uint8_t record[kSetConfigurationSize];
    MakeSetConfigurationRecord(record);
    EXPECT_EQ(record[2], 1);
    EXPECT_EQ(record[9], 0x10);
    EXPECT_EQ(pipe.SetConfiguration(record), kUsbOk);
    EXPECT_EQ(pipe.Bind(0, kCartridgeInEndpoint, set.get(), kUsbioInterfaceGuid), kUsbOk);
    // Binding twice, unbinding twice and an unknown control code each return their own status
    // instead of succeeding.
    EXPECT_EQ(pipe.Bind(0, kCartridgeInEndpoint, set.get(), kUsbioInterfaceGuid),
              kUsbPipeAlreadyBound);
    EXPECT_EQ(pipe.ResetPipe(), kUsbOk);
    EXPECT_EQ(pipe.Unbind(), kUsbOk);
    EXPECT_EQ(pipe.Unbind(), kUsbNotBound);
    EXPECT_EQ(pipe.IoControl(0x80942999, nullptr, 0, nullptr, 0), kUsbControlNotSupported);
    uint8_t descriptor[kDeviceDescriptorSize];
    ASSERT_EQ(pipe.GetDeviceDescriptor(descriptor), kUsbOk);
    // Bytes 8 and 9 of a USB device descriptor hold the vendor id, least significant byte first.
    EXPECT_EQ(descriptor[8] | descriptor[9] << 8, 0x1d50);
}

TEST(LinkTransport, ACartridgeThisUserMayNotOpenIsNotAMissingOne) {
    CartSim sim({"--deny-access"});
    DeviceLink link;
    EXPECT_FALSE(link.EnsureOpen());
    // Access denied is kept apart from a missing cartridge, so the user can be told something
    // different.
    EXPECT_EQ(link.LastFailure(), LinkFailure::AccessDenied);
    link.CloseCartridge();

    test::ScriptedPrompt prompt;
    // For a denied access, ShowUsbFailure shows message 384 and then a second text that names
    // 70-kobaltrix.rules.
    ShowUsbFailure(384, link);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_TRUE(prompt.SawId(384));
    EXPECT_NE(prompt.Texts()[1].find("70-kobaltrix.rules"), std::string::npos);
}

TEST(LinkTransport, AMissingCartridgeGetsOnlyTheUsualMessage) {
    CartSim sim({"--no-cartridge"});
    DeviceLink link;
    EXPECT_FALSE(link.EnsureOpen());
    test::ScriptedPrompt prompt;
    ShowUsbFailure(384, link);
    // A missing cartridge shows only the text of message 384, nothing more.
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{LoadString(384)});
}

TEST(LinkTransport, NoVirtualCartridgeListeningMeansNoCartridge) {
    test::TempDir dir;
    // A socket path nobody listens on: TakeDeviceSet returns null and the link reports no
    // cartridge.
    test::EnvGuard env("KOBALTRIX_CARTRIDGE", "sim:" + dir.File("nobody.sock"));
    EXPECT_EQ(TakeDeviceSet(), nullptr);
    DeviceLink link;
    EXPECT_FALSE(link.EnsureOpen());
    EXPECT_EQ(link.LastFailure(), LinkFailure::NoCartridge);
}

TEST(LinkTransport, TheStatusTableNamesEachCode) {
    struct Case {
        UsbStatus code;
        const char* text;
    } cases[] = {
        {0, "No error."},
        {0xE0000100, "USBD Error: No System Memory."},
        {0xE000100C, "Request timeout interval has expired."},
        {0xE000101C, "API Version does not match."},
        {0xE0001100, "Device not found."},
        {0xE0001102, "Device not open."},
        {0xE0001104, "No such device instance."},
        {0xE0001105, "An invalid parameter was passed."},
        {0xE0000010, "HC Error: FIFO error."},
        {0xE0000D00, "USBD Error: Frame control not owned."},
        {0xE0001018, "Invalid parameter."},
        {0xE000101D, "Set configuration failed. Configure one interface only."},
        {0xE0010000, "USBD Error: cancelled."},
        {0xE000000E, ""},
        {0xE0001019, ""},
    };
    // Each listed status code maps to its text, and the codes listed with an empty text map to the
    // empty string.
    for (const Case& c : cases) {
        EXPECT_EQ(UsbStatusText(c.code), c.text) << std::hex << c.code;
    }
}

}  // namespace
}  // namespace kx
