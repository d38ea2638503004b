// The real-USB backend (link/LibUsbDriver.cpp) through real libusb, against USB devices that
// umockdev emulates in this process: the usbfs requests of the emulated cartridge are answered
// by the virtual cartridge's own protocol engine (sim/Cartridge), so every packet goes through
// libusb's URBs exactly as with hardware. The program runs itself again under umockdev's
// preload library when started without it.

#include <gtest/gtest.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/CartState.h"
#include "link/DeviceLink.h"
#include "link/SaveTransfer.h"
#include "link/UsbId.h"
#include "platform/AtomicFile.h"
#include "platform/MessageTarget.h"
#include "platform/Settings.h"
#include "saves/SaveStore.h"
#include "sim/Cartridge.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

// The IN pipe is the one with the direction bit set. Submit accepts URBs only on these two
// endpoint addresses, which match the endpoint descriptors below.
constexpr uint8_t kInEndpoint = 0x81;
constexpr uint8_t kOutEndpoint = 0x02;
// Set in the USB-id variable for every test, so only the device carrying it should be opened.
constexpr UsbId kConfiguredId{0x16c0, 0x05dc};
// Given to a foreign device listed before the cartridge; any request reaching such a device counts
// against the search.
constexpr UsbId kKeyboardId{0x046d, 0xc31c};

// Device, configuration, interface and two bulk endpoint descriptors, as sysfs "descriptors".
std::string DescriptorsHex(const UsbId& id) {
    // The vendor and product ids go into the device descriptor low byte first, two hex digits
    // each. The rest of the string is the same for every device.
    char device[64];
    std::snprintf(device, sizeof device, "12010002ff000040%02x%02x%02x%02x010101020301",
                  id.vendor & 0xFF, id.vendor >> 8, id.product & 0xFF, id.product >> 8);
    // Every device gets the same configuration, interface and endpoint descriptors, so devices
    // differ only in their ids.
    return std::string(device) + "0902200001010080fa" + "090400000200ff0000" + "07058102400000" +
           "07050202400000";
}

// Read afresh on each submitted URB, so a test can switch it between calls, as the timeout test
// does before its second read.
enum class Behaviour {
    Answering,   // one answer for every packet
    Silent,      // takes packets, never answers
    UnplugAfter  // answers `unplugAfter` packets, then is pulled out
};

// The emulated cartridge's side of usbfs. Runs on umockdev's thread; the test reads what it
// recorded under the lock.
class EmulatedCartridge {
  public:
    // No faults are injected into the engine; every failure the tests see comes from how this
    // class treats the URBs.
    explicit EmulatedCartridge(CartState state) : cartridge_(std::move(state), CartFaults{}) {}
    // Each URB still held in any queue keeps the reference taken when Submit resolved it, so each
    // one is released here.
    ~EmulatedCartridge() {
        for (UMockdevIoctlData* urb : pending_) {
            umockdev_ioctl_data_unref(urb);
        }
        for (auto& done : reapable_) {
            umockdev_ioctl_data_unref(done.urb);
        }
        for (UMockdevIoctlData* urb : discarded_) {
            umockdev_ioctl_data_unref(urb);
        }
    }

    // Atomic because the test thread sets these while umockdev's thread reads them in Submit.
    std::atomic<Behaviour> behaviour{Behaviour::Answering};
    // The number of OUT packets answered before the unplug. With the default of -1 and UnplugAfter
    // set, answered_ 0 is already at least -1, so the very first OUT packet pulls the device.
    std::atomic<int> unplugAfter{-1};
    // Set by the fixture and started on a detached thread when the unplug happens.
    std::function<void()> onUnplug;  // removes the device from the testbed

    // Each accessor copies under lock_, so the test can read while umockdev's thread keeps
    // handling ioctls.
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    int PacketsAnswered() const {
        std::lock_guard<std::mutex> guard(lock_);
        return answered_;
    }
    CartState State() const {
        std::lock_guard<std::mutex> guard(lock_);
        return cartridge_.State();
    }

    // Entry point for every ioctl on the cartridge's node. Each request is recorded by name in
    // requests_, which the tests compare, and the client's call is completed here with a result
    // and an errno.
    gboolean Handle(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> guard(lock_);
        gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        if (unplugged_) {
            // As the kernel has it once the device is gone: the URBs it killed can still be
            // reaped, then every request fails with ENODEV.
            if ((request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) &&
                !reapable_.empty()) {
                // Only the URBs killed at unplug time are handed out, in order, each with status
                // -ESHUTDOWN. Once they are all reaped, requests fall through to ENODEV.
                return Reap(client, arg);
            }
            Note("after unplug");
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                // Reaping after disconnect is among the capabilities reported, and the unplugged
                // branch above honours it.
                UMockdevIoctlData* caps =
                    umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
                *reinterpret_cast<guint32*>(caps->data) = USBDEVFS_CAP_BULK_CONTINUATION |
                                                          USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                                          USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
                umockdev_ioctl_data_unref(caps);
                return Complete(client, "capabilities");
            }
            case USBDEVFS_CLAIMINTERFACE:
                return Complete(client, "claim");
            case USBDEVFS_DISCONNECT_CLAIM:
                // Recorded under the same name as CLAIMINTERFACE, so the expected sequence reads
                // the same whichever claim call the driver makes.
                return Complete(client, "claim");
            case USBDEVFS_RELEASEINTERFACE:
                return Complete(client, "release");
            case USBDEVFS_RESET:
                // Whatever was on its way is lost with the reset.
                cartridge_.Reset();
                // Only answers_ is cleared; URBs already in pending_ or reapable_ stay where they
                // are.
                answers_.clear();
                return Complete(client, "reset");
            case USBDEVFS_CLEAR_HALT: {
                UMockdevIoctlData* endpoint =
                    umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
                char text[32];
                // The endpoint is recorded in hex, giving the "clear-halt 81" and "clear-halt 02"
                // entries the first test expects.
                std::snprintf(text, sizeof text, "clear-halt %02x",
                              *reinterpret_cast<unsigned int*>(endpoint->data));
                umockdev_ioctl_data_unref(endpoint);
                return Complete(client, text);
            }
            case USBDEVFS_GETDRIVER:
                Note("getdriver");
                // Failing with ENODATA reports that no kernel driver holds the interface.
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            case USBDEVFS_IOCTL:
                // Giving the interface back to a kernel driver after release: it has none.
                Note("attach-driver");
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            case USBDEVFS_SUBMITURB:
                return Submit(client, arg);
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                return Reap(client, arg);
            case USBDEVFS_DISCARDURB:
                return Discard(client, arg);
            // Any other request is recorded by its number and fails with ENOTTY, so an unexpected
            // call shows up in Requests().
            default: {
                char text[48];
                std::snprintf(text, sizeof text, "unknown %lx", request);
                Note(text);
                umockdev_ioctl_client_complete(client, -1, ENOTTY);
                return TRUE;
            }
        }
    }

  private:
    // A finished URB waiting to be reaped. urb keeps its resolved reference until Reap or the
    // destructor releases it.
    struct Done {
        UMockdevIoctlData* urb;
        Packet answer;  // what an IN URB carries back
        int status;     // the URB's completion status
    };

    // Called only with lock_ held, from Handle and its helpers.
    void Note(const std::string& text) { requests_.push_back(text); }

    gboolean Complete(UMockdevIoctlClient* client, const std::string& name) {
        Note(name);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    // Takes one 8-byte bulk URB. An OUT packet is answered at once by the engine, and the answer
    // is queued for the next IN URB. An IN URB takes the oldest queued answer or waits in
    // pending_. For example, OUT then IN leaves both in reapable_, the IN one carrying the answer.
    gboolean Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* urbData =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        // The buffer field is a pointer into the client's memory; resolving it at that offset lets
        // this side read the bytes the client wrote.
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer), urb->buffer_length, nullptr);
        bool out = urb->endpoint == kOutEndpoint;
        // Anything other than a bulk transfer on one of the two endpoints with exactly 8 bytes is
        // refused with EINVAL.
        if (urb->type != USBDEVFS_URB_TYPE_BULK ||
            (urb->endpoint != kOutEndpoint && urb->endpoint != kInEndpoint) ||
            urb->buffer_length != 8) {
            Note("bad urb");
            umockdev_ioctl_data_unref(buffer);
            umockdev_ioctl_data_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        Note(out ? "submit out" : "submit in");
        Behaviour now = behaviour.load();
        // With unplugAfter at 200, the 201st OUT packet arrives with answered_ at 200 and pulls
        // the device, so exactly 200 are answered, as the unplug test checks.
        if (out && now == Behaviour::UnplugAfter && answered_ >= unplugAfter.load()) {
            // Pulled out while this packet is on its way: the kernel kills it and every other
            // URB in flight (status -ESHUTDOWN), and nothing more is ever answered.
            unplugged_ = true;
            Note("unplugged");
            for (UMockdevIoctlData* inFlight : pending_) {
                reapable_.push_back(Done{inFlight, {}, -ESHUTDOWN});
            }
            pending_.clear();
            // The packet being submitted is killed too. The ioctl itself succeeds, and the URB
            // only shows up when reaped, with -ESHUTDOWN.
            reapable_.push_back(Done{urbData, {}, -ESHUTDOWN});
            umockdev_ioctl_data_unref(buffer);
            umockdev_ioctl_client_complete(client, 0, 0);
            if (onUnplug) {
                // The removal event is sent from its own thread, so this handler, which holds
                // lock_, completes without waiting for it.
                std::thread(onUnplug).detach();
            }
            return TRUE;
        }
        // In Silent mode an OUT packet is neither answered nor finished and falls through to
        // pending_ below.
        if (out && now != Behaviour::Silent) {
            Packet packet;
            std::memcpy(packet.bytes.data(), buffer->data, 8);
            answers_.push_back(cartridge_.Answer(packet));
            ++answered_;
            // The OUT URB finishes with status 0 and has no payload to copy back.
            reapable_.push_back(Done{urbData, {}, 0});
        } else if (!out && !answers_.empty()) {
            reapable_.push_back(Done{urbData, answers_.front(), 0});
            answers_.pop_front();
        } else {
            pending_.push_back(urbData);  // stays on its way until discarded
        }
        umockdev_ioctl_data_unref(buffer);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    // Hands back one finished URB: discarded ones first with -ENOENT, then reapable_ in submission
    // order. Both reap requests get EAGAIN when nothing is ready, so neither waits here.
    gboolean Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* urbData = nullptr;
        int status = 0;
        if (!discarded_.empty()) {
            urbData = discarded_.front();
            discarded_.pop_front();
            status = -ENOENT;
            Note("reap discarded");
        } else if (!reapable_.empty()) {
            Done done = reapable_.front();
            reapable_.pop_front();
            urbData = done.urb;
            status = done.status;
            auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
            // Only a successful IN URB gets the answer copied into the client's buffer; OUT and
            // killed URBs carry nothing back.
            if (urb->endpoint == kInEndpoint && status == 0) {
                std::memcpy(urb->buffer, done.answer.bytes.data(), 8);
            }
            // Every URB reports all 8 bytes moved, and a failed status clears this again below.
            urb->actual_length = 8;
        } else {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return TRUE;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        urb->status = status;
        if (status != 0) {
            urb->actual_length = 0;
        }
        // The reap argument is where the client expects the URB's address; setting the pointer
        // there maps urbData back to the client's own URB.
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(gpointer), nullptr);
        umockdev_ioctl_data_set_ptr(pointer, 0, urbData);
        umockdev_ioctl_data_unref(pointer);
        // Drops the reference taken in Submit, so the URB is no longer held here.
        umockdev_ioctl_data_unref(urbData);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    // Cancels a URB still in pending_, found by the client address that libusb passed, so that
    // Reap returns it with -ENOENT. A URB that has already finished, or one that is unknown, is
    // refused with EINVAL.
    gboolean Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        // The argument is the URB pointer itself in the client's address space, not a structure.
        gulong address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if ((*it)->client_addr == address) {
                discarded_.push_back(*it);
                pending_.erase(it);
                return Complete(client, "discard");
            }
        }
        Note("discard unknown");
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }

    mutable std::mutex lock_;
    Cartridge cartridge_;
    std::deque<Packet> answers_;
    std::deque<UMockdevIoctlData*> pending_;
    std::deque<Done> reapable_;
    std::deque<UMockdevIoctlData*> discarded_;
    std::vector<std::string> requests_;
    int answered_ = 0;
    bool unplugged_ = false;
};

// Any request on a device that is not the cartridge is noted: the search must never open one.
struct ForeignDevice {
    // Atomic because umockdev's thread counts while the test thread reads.
    std::atomic<int> requests{0};
};

gboolean OnCartridgeIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<EmulatedCartridge*>(self)->Handle(client);
}

gboolean OnForeignIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    ++static_cast<ForeignDevice*>(self)->requests;
    // Every request is counted and fails with EACCES, so a foreign device opened by mistake still
    // cannot be used.
    umockdev_ioctl_client_complete(client, -1, EACCES);
    return TRUE;
}

// Builds a umockdev testbed with three emulated USB devices. Each test calls Plug before touching
// a DeviceLink.
class LibUsbCartridge : public ::testing::Test {
  protected:
    LibUsbCartridge() {
        testbed_ = umockdev_testbed_new();
        cartState_ = DefaultCartState();
        // A distinct firmware version, so a read that really went through libusb can be told from
        // a default state.
        cartState_.firmwareVersion = 0x00020304;
    }

    ~LibUsbCartridge() override {
        // The ioctl handlers are released before the testbed. cartridge_ is a member, so it is
        // destroyed only after this body has run.
        for (UMockdevIoctlBase* handler : handlers_) {
            g_object_unref(handler);
        }
        g_object_unref(testbed_);
    }

    // Devices listed in the order added: a keyboard, a device holding the built-in id that is
    // not the configured one, then the cartridge under the configured id.
    void Plug() {
        // Device numbers 2, 3 and 4 give the nodes /dev/bus/usb/001/002 to 004 and the sysfs paths
        // 1-2 to 1-4.
        AddDevice(2, kKeyboardId, G_CALLBACK(OnForeignIoctl), &keyboard_);
        AddDevice(3, BuiltInUsbId(), G_CALLBACK(OnForeignIoctl), &builtIn_);
        cartridge_ = std::make_unique<EmulatedCartridge>(cartState_);
        // The callback reads cartridgeSysPath_ only when it runs, so it sees the path assigned
        // just below.
        cartridge_->onUnplug = [this] {
            umockdev_testbed_uevent(testbed_, cartridgeSysPath_.c_str(), "remove");
        };
        cartridgeSysPath_ =
            AddDevice(4, kConfiguredId, G_CALLBACK(OnCartridgeIoctl), cartridge_.get());
    }

    // Attaches the ioctl handler to the node first, then describes the device in umockdev's record
    // format (P path, N node, E properties, A attributes, H a hex attribute) and returns its sysfs
    // path.
    std::string AddDevice(int number, const UsbId& id, GCallback callback, gpointer self) {
        char node[64];
        std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", number);
        UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
        // Connected after the default handler, with self passed to the callback as its user data.
        g_signal_connect_after(handler, "handle-ioctl", callback, self);
        handlers_.push_back(handler);
        GError* error = nullptr;
        // Failures here are reported but do not stop the test, so later steps still run and show
        // what broke.
        EXPECT_TRUE(umockdev_testbed_attach_ioctl(testbed_, node, handler, &error));
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        // Attribute values end in an escaped newline, as sysfs files do, and descriptors is given
        // as hex.
        char description[1024];
        std::snprintf(description, sizeof description,
                      "P: /devices/pci0000:00/usb1/1-%d\n"
                      "N: bus/usb/001/%03d\n"
                      "E: SUBSYSTEM=usb\n"
                      "E: DEVTYPE=usb_device\n"
                      "E: DRIVER=usb\n"
                      "E: BUSNUM=001\n"
                      "E: DEVNUM=%03d\n"
                      "E: DEVNAME=/dev/bus/usb/001/%03d\n"
                      "A: busnum=1\\n\n"
                      "A: devnum=%d\\n\n"
                      "A: bConfigurationValue=1\\n\n"
                      "A: speed=480\\n\n"
                      "H: descriptors=%s\n",
                      number, number, number, number, number, DescriptorsHex(id).c_str());
        error = nullptr;
        EXPECT_TRUE(umockdev_testbed_add_from_string(testbed_, description, &error));
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        // The same device path as the P: line, under /sys, which Plug keeps for the removal event.
        return "/sys/devices/pci0000:00/usb1/1-" + std::to_string(number);
    }

    // How many requests reached each device that is not the cartridge.
    int ForeignRequests() const { return keyboard_.requests + builtIn_.requests; }

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<UMockdevIoctlBase*> handlers_;
    CartState cartState_;
    std::unique_ptr<EmulatedCartridge> cartridge_;
    std::string cartridgeSysPath_;
    ForeignDevice keyboard_;
    ForeignDevice builtIn_;
    // Removed for the fixture's lifetime and put back afterwards.
    test::EnvGuard noSim_{"KOBALTRIX_CARTRIDGE", std::nullopt};
    // Names the configured id for the link's search, in the text that FormatUsbId produces.
    test::EnvGuard usbId_{kUsbIdVariable, FormatUsbId(kConfiguredId)};
    test::TempDir dir_;
    // Declared after dir_ so that folder already exists when this guard is built, since members
    // are constructed in declaration order.
    test::EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("none.reg")};
};

TEST_F(LibUsbCartridge, TheConfiguredIdIsFoundBehindForeignDevicesAndResetInOrder) {
    Plug();
    DeviceLink link;
    // The value travels from cartState_ through the engine and real libusb URBs.
    EXPECT_EQ(GetFirmwareVersion(link), 0x00020304u);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(ForeignRequests(), 0) << "a device that is not the cartridge was opened";

    std::vector<std::string> requests;
    for (const std::string& request : cartridge_->Requests()) {
        // rfind from position 0 can only match at the start, so this drops every "submit in" and
        // "submit out" entry.
        if (request.rfind("submit", 0) != 0) {
            requests.push_back(request);  // the set-up and tear-down, without the packets
        }
    }
    // Claimed, reset (libusb claims again after it), both pipes reset, packets, released.
    std::vector<std::string> expected = {"capabilities",  "claim",   "release",
                                         "reset",         "claim",   "clear-halt 81",
                                         "clear-halt 02", "release", "attach-driver"};
    EXPECT_EQ(requests, expected);
    // At least one answered packet shows the exchange really reached the engine.
    EXPECT_GT(cartridge_->PacketsAnswered(), 0);
}

TEST_F(LibUsbCartridge, TwoThousandLockStepExchangesCarryASaveBothWays) {
    Plug();
    test::TempDir programDir;
    std::string oldProgramDirectory = ProgramDirectory;
    // Points ProgramDirectory at a temporary folder for the backup and puts it back at the end; an
    // assertion that fails earlier returns before that.
    ProgramDirectory = programDir.Path();
    test::ScriptedPrompt prompt;
    DeviceLink link;
    SaveStore store;
    std::string stored;
    SaveBackupParams backup;
    backup.store = &store;
    backup.link = &link;
    backup.storedPath = &stored;
    // The backup's path lands in stored. An empty path means the backup failed, and the first
    // message shown is printed as the reason.
    SaveBackupWorker(backup);
    ASSERT_FALSE(stored.empty()) << (prompt.Texts().empty() ? "" : prompt.Texts()[0]);
    SaveRecord record;
    ASSERT_TRUE(ReadSaveFile(stored, record));
    // The stored image begins with kGameHeaderIdSize bytes of header id, and the rest must equal
    // the cartridge's save.
    EXPECT_EQ(std::string(record.data.begin() + kGameHeaderIdSize, record.data.end()),
              cartState_.save);

    // Write a changed image back: the cartridge's save memory must hold exactly it.
    for (size_t i = kGameHeaderIdSize; i < record.data.size(); ++i) {
        // A pattern unlike the original: byte i becomes i*31 cut to 8 bits, so i = 10 gives 310 -
        // 256 = 54.
        record.data[i] = static_cast<uint8_t>(i * 31);
    }
    ASSERT_TRUE(WriteSaveFile(stored, record));
    store.Clear();
    store.AddSaveFile(stored);
    // Queued so the next message-box question is answered yes.
    prompt.Answer(IDYES);
    bool restored = false;
    SaveRestoreParams restore;
    restore.gameIndex = 0;
    restore.saveIndex = 0;
    restore.store = &store;
    restore.link = &link;
    restore.restored = &restored;
    SaveRestoreWorker(restore);
    EXPECT_TRUE(restored);
    // Backup and restore together must have gone through at least 2000 answered packets.
    EXPECT_GE(cartridge_->PacketsAnswered(), 2000);
    EXPECT_EQ(cartridge_->State().save,
              std::string(record.data.begin() + kGameHeaderIdSize, record.data.end()));
    EXPECT_EQ(ForeignRequests(), 0);
    ProgramDirectory = oldProgramDirectory;
}

TEST_F(LibUsbCartridge, ADeviceThatNeverAnswersTimesOutAndIsCleanedUp) {
    Plug();
    cartridge_->behaviour = Behaviour::Silent;
    DeviceLink link;
    // Short timeouts keep the failing read well under the 10-second bound checked below.
    link.readTimeoutMs = 300;
    link.writeTimeoutMs = 300;
    Clock::time_point start = Clock::now();
    // All ones is the result the test expects from a failed read.
    EXPECT_EQ(GetFirmwareVersion(link), 0xFFFFFFFFu);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(link.IsOpen());
    std::vector<std::string> requests = cartridge_->Requests();
    // The silent device keeps the URB in pending_, so cancelling it must show up as a discard
    // followed by a reap of the discarded URB.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "discard"), requests.end())
        << "the timed-out transfer was not cancelled";
    EXPECT_NE(std::find(requests.begin(), requests.end(), "reap discarded"), requests.end())
        << "the cancelled transfer was not collected";

    // Nothing of the abandoned transfer is left to confuse the next one.
    cartridge_->behaviour = Behaviour::Answering;
    // With the discarded URB collected, a fresh exchange must read the version again.
    EXPECT_EQ(GetFirmwareVersion(link), 0x00020304u);
}

TEST_F(LibUsbCartridge, ACartridgeUnpluggedMidTransferFailsTheBackupPromptly) {
    Plug();
    // The device is pulled when the 201st OUT packet arrives, partway through the backup.
    cartridge_->unplugAfter = 200;
    cartridge_->behaviour = Behaviour::UnplugAfter;
    test::TempDir programDir;
    std::string oldProgramDirectory = ProgramDirectory;
    ProgramDirectory = programDir.Path();
    test::ScriptedPrompt prompt;
    DeviceLink link;
    // Long timeouts, so a failure within the bound below has to come from the killed URBs and
    // ENODEV rather than from waiting out a timeout.
    link.readTimeoutMs = 3000;
    link.writeTimeoutMs = 3000;
    SaveStore store;
    std::string stored;
    SaveBackupParams backup;
    backup.store = &store;
    backup.link = &link;
    backup.storedPath = &stored;
    Clock::time_point start = Clock::now();
    SaveBackupWorker(backup);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(store.games.empty());
    // The message with string id 384 must have been shown; on failure the first text shown is
    // printed.
    EXPECT_TRUE(prompt.SawId(384)) << (prompt.Texts().empty() ? "" : prompt.Texts()[0]);
    EXPECT_FALSE(link.IsOpen());
    // Nothing is answered after the unplug.
    EXPECT_EQ(cartridge_->PacketsAnswered(), 200);
    ProgramDirectory = oldProgramDirectory;

    // Once the system has reported the removal, the search no longer finds a cartridge.
    Clock::time_point removal = Clock::now();
    bool gone = false;
    // The removal event is sent from another thread, so the search is retried every 50 ms for up
    // to 10 seconds.
    while (!gone && Clock::now() - removal < std::chrono::seconds(10)) {
        gone = !link.EnsureOpen() && link.LastFailure() == LinkFailure::NoCartridge;
        // Closed on every round so that each attempt opens afresh.
        link.CloseCartridge();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(ForeignRequests(), 0);
}

}  // namespace
}  // namespace kx

// Runs this binary again with umockdev's preload library before any test starts, because libusb's
// system calls must reach the emulated devices.
int main(int argc, char** argv) {
    // libusb and the system calls it makes must see the emulated devices: without umockdev's
    // preload library in place, start again with it (as umockdev-wrapper would).
    const char* preload = std::getenv("LD_PRELOAD");
    std::string current = preload ? preload : "";
    // A preload that already names the library means this is the second run, so the tests start.
    if (current.find("libumockdev-preload") == std::string::npos) {
        std::string value = "libumockdev-preload.so.0";
        if (!current.empty()) {
            // Any preload already set is kept, after umockdev's library.
            value += ":" + current;
        }
        ::setenv("LD_PRELOAD", value.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        // execv returns only on failure, so reaching this line means the second run never started.
        std::perror("kx_usb_tests: cannot start again under umockdev");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
