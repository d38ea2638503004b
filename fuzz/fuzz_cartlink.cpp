// Fuzz target for the host's side of the cartridge link: the fuzzer's bytes are the cartridge's
// replies, eight to a packet, played through a driver of our own (no socket, no process) to the
// code-list read, the save backup and the firmware version query, one after the other on one
// stream. Byte 0 says what the cartridge does once the bytes run out: fall silent (even) or start
// over from the first reply (odd), so a cartridge that keeps answering is fuzzed too. It starts
// over at most (byte 0 >> 1) + 1 times: 128 rounds of a few hundred replies already run past
// every bound of the code space and the save memory, while an input that answered for ever would
// make each run read the largest save there is, and the fuzzer crawl at a few dozen a second.
// Whatever it sends, every operation must end, within the bounds of the cartridge's code space and
// save memory, without a crash or an unbounded allocation.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "link/SaveTransfer.h"
#include "link/UsbPipe.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/Constants.h"
#include "saves/SaveStore.h"

namespace {

using namespace kx;

// The cartridge's side: its replies in order.
struct Replies {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t next = 0;
    bool repeat = false;
    uint32_t roundsLeft = 0;  // how many more times the replies start over
    uint64_t served = 0;

    // The next reply, or false when the cartridge has fallen silent.
    bool Take(uint8_t* out, uint32_t length) {
        if (size == 0 || (next >= size && !(repeat && roundsLeft > 0))) {
            return false;
        }
        for (uint32_t i = 0; i < length; ++i) {
            if (next >= size) {
                next = 0;  // repeat: from the first reply again
                roundsLeft -= roundsLeft > 0 ? 1 : 0;
            }
            out[i] = next < size ? data[next++] : 0;
        }
        ++served;
        return true;
    }
};

class ReplayHandle : public UsbDriverHandle {
  public:
    explicit ReplayHandle(Replies& replies) : replies_(replies) {}

    UsbStatus IoControl(uint32_t code, const void*, uint32_t, void* out, uint32_t outSize,
                        uint32_t& bytesReturned) override {
        bytesReturned = 0;
        if (out && outSize > 0) {
            std::memset(out, 0, outSize);
        }
        uint8_t* bytes = static_cast<uint8_t*>(out);
        if (code == kIoctlGetDriverInfo && outSize >= kDriverInfoSize) {
            bytes[0] = kUsbDriverApiVersion & 0xFF;
            bytes[1] = kUsbDriverApiVersion >> 8;
            bytesReturned = kDriverInfoSize;
        } else if (code == kIoctlGetDescriptor && outSize >= kDeviceDescriptorSize) {
            bytes[0] = kDeviceDescriptorSize;
            bytes[1] = 1;
            bytes[8] = kCartridgeVendorId & 0xFF;
            bytes[9] = kCartridgeVendorId >> 8;
            bytes[10] = kCartridgeProductId & 0xFF;
            bytes[11] = kCartridgeProductId >> 8;
            bytesReturned = kDeviceDescriptorSize;
        }
        return kUsbOk;
    }

    UsbStatus StartTransfer(CUsbRequest& request, bool read) override {
        if (!read) {
            request.bytesTransferred = request.bufferLength;  // every packet is taken
            request.status = kUsbOk;
            return kUsbOk;
        }
        if (!replies_.Take(request.buffer, request.bufferLength)) {
            request.bytesTransferred = 0;
            request.status = kUsbTimeout;
            return kUsbTimeout;  // silent: the read times out at once
        }
        request.bytesTransferred = request.bufferLength;
        request.status = kUsbOk;
        return kUsbOk;
    }

    bool WaitTransfer(CUsbRequest&, int) override { return true; }
    void CancelTransfer(CUsbRequest& request) override { request.cancelled = true; }

  private:
    Replies& replies_;
};

class ReplayDriver : public UsbDriver {
  public:
    explicit ReplayDriver(Replies& replies) : replies_(replies) {}

    UsbStatus EnumerateInstance(int instance) override {
        return instance == 0 ? kUsbOk : kUsbNoSuchInstance;
    }
    UsbStatus OpenInstance(int instance, std::unique_ptr<UsbDriverHandle>& handle) override {
        if (instance != 0) {
            return kUsbNoSuchInstance;
        }
        handle = std::make_unique<ReplayHandle>(replies_);
        return kUsbOk;
    }

  private:
    Replies& replies_;
};

// A program folder of its own, so that a backup that gets through is stored somewhere harmless
// (and removed again at once).
void UseScratchProgramFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_cartlink-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::abort();
    }
    ProgramDirectory = pattern + "/";
    static const std::string folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        SetMessageBoxHook([](const std::string&, unsigned) { return static_cast<int>(IDNO); });
        UseScratchProgramFolder();
        return true;
    }();
    (void)ready;
    if (size == 0) {
        return 0;
    }
    Replies replies;
    replies.repeat = (data[0] & 1) != 0;
    replies.roundsLeft = (data[0] >> 1) + 1u;
    replies.data = data + 1;
    replies.size = size - 1;

    DeviceLink link;
    link.settleMs = 0;
    link.SetDeviceSetSource([&replies] { return std::make_unique<ReplayDriver>(replies); });

    CodeLibrary library;
    int32_t listRead = 0;
    int32_t linkStatus = 0;
    CartListShortfall shortfall;
    CodeTransferParams list;
    list.library = &library;
    list.listRead = &listRead;
    list.linkStatus = &linkStatus;
    list.shortfall = &shortfall;
    list.link = &link;
    ReadCodeListWorker(list);
    size_t kept = 0;
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        kept += 1 + game.CheatCount();
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            kept += game.CheatAt(c).CodeCount();
        }
    }
    if (kept > kMaxCodeListWords) {
        std::abort();  // more than the code area can hold was kept
    }

    SaveStore store;
    std::string stored;
    SaveBackupParams backup;
    backup.store = &store;
    backup.storedPath = &stored;
    backup.link = &link;
    SaveBackupWorker(backup);
    if (!stored.empty()) {
        SaveRecord record;
        if (!ReadSaveFileInfo(stored, record) ||
            record.dataLength > kMaxSaveImageSize + kGameHeaderIdSize) {
            std::abort();
        }
        ::unlink(stored.c_str());
    }

    GetFirmwareVersion(link);
    if (link.IsOpen()) {
        std::abort();  // every operation closes the link
    }
    return 0;
}
