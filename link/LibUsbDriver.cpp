/*
 * Implements the USB driver interface with libusb. Take lists the present devices, and
 * OpenInstance wraps one of them in a LibUsbHandle without opening it. A handle turns IoControl
 * codes (driver info, descriptors, configuration, device reset, binding and resetting a pipe) into
 * libusb calls. It runs one bulk transfer at a time: StartTransfer submits it, WaitTransfer pumps
 * libusb events until the completion callback sets a flag, and CancelTransfer asks libusb to stop
 * it. Handles of the same device share one OpenedDevice through a global map of weak pointers, so
 * the device is opened once and its interface 0 is claimed once.
 */
#include "link/LibUsbDriver.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "link/UsbPipe.h"

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

// Creates one context on the first call; the static's initialisation runs once even with several
// threads. If libusb_init fails, the context stays null for the whole process, and Take then
// returns null.
libusb_context* Context() {
    static libusb_context* context = [] {
        libusb_context* made = nullptr;
        if (libusb_init(&made) != 0) {
            return static_cast<libusb_context*>(nullptr);
        }
        return made;
    }();
    return context;
}

// Maps each libusb error code that has a matching status. Any other code becomes
// kUsbOperationFailed.
UsbStatus FromLibUsb(int error) {
    switch (error) {
        case LIBUSB_SUCCESS:
            return kUsbOk;
        case LIBUSB_ERROR_ACCESS:
            return kUsbAccessDenied;
        case LIBUSB_ERROR_NO_DEVICE:
            return kUsbDeviceRemoved;
        case LIBUSB_ERROR_NOT_FOUND:
            return kUsbDeviceNotFound;
        case LIBUSB_ERROR_PIPE:
            return kUsbStallPid;
        case LIBUSB_ERROR_OVERFLOW:
            return kUsbDataOverrun;
        case LIBUSB_ERROR_TIMEOUT:
            return kUsbTimeout;
        case LIBUSB_ERROR_NO_MEM:
            return kUsbNoSystemMemory;
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return kUsbControlNotSupported;
        default:
            return kUsbOperationFailed;
    }
}

// Maps how a finished transfer ended. Statuses that are not listed become kUsbOperationFailed.
UsbStatus FromTransferStatus(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return kUsbOk;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return kUsbTimeout;
        case LIBUSB_TRANSFER_CANCELLED:
            return kUsbCancelled;
        case LIBUSB_TRANSFER_STALL:
            return kUsbStallPid;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return kUsbDeviceRemoved;
        case LIBUSB_TRANSFER_OVERFLOW:
            return kUsbDataOverrun;
        default:
            return kUsbOperationFailed;
    }
}

// The one libusb handle of a device, shared by the handles of both pipes (the system lets one
// claim of an interface stand per opened device).
struct OpenedDevice {
    libusb_device_handle* handle = nullptr;
    // True once interface 0 is claimed on this handle. The destructor then releases the interface
    // before closing the handle.
    bool claimed = false;
    ~OpenedDevice() {
        if (claimed) {
            libusb_release_interface(handle, 0);
        }
        libusb_close(handle);
    }
};

std::mutex gOpenedLock;
// Keyed by the listed device. The weak pointers let the last LibUsbHandle of a device close it;
// expired entries are removed on the next OpenShared.
std::map<libusb_device*, std::weak_ptr<OpenedDevice>> gOpened;

UsbStatus OpenShared(libusb_device* device, std::shared_ptr<OpenedDevice>& opened) {
    std::lock_guard<std::mutex> guard(gOpenedLock);
    std::erase_if(gOpened, [](const auto& entry) { return entry.second.expired(); });
    // operator[] inserts an empty weak pointer for a device not seen yet. Locking that gives null,
    // so the code goes on to open the device. If the open fails, the empty entry is removed by the
    // next purge.
    if (auto existing = gOpened[device].lock()) {
        opened = existing;
        return kUsbOk;
    }
    libusb_device_handle* handle = nullptr;
    int error = libusb_open(device, &handle);
    if (error != 0) {
        return FromLibUsb(error);
    }
    // Lets libusb detach a kernel driver bound to the interface, so that Claim can succeed.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    opened = std::make_shared<OpenedDevice>();
    opened->handle = handle;
    gOpened[device] = opened;
    return kUsbOk;
}

// user_data points at the handle's done_ flag, which libusb_handle_events_timeout_completed checks
// to stop pumping.
void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer) {
    *static_cast<int*>(transfer->user_data) = 1;
}

class LibUsbHandle : public UsbDriverHandle {
  public:
    // Takes its own reference, so the device stays valid after the driver frees its list.
    explicit LibUsbHandle(libusb_device* device) : device_(libusb_ref_device(device)) {}
    ~LibUsbHandle() override {
        if (transfer_) {
            // A transfer still in flight is cancelled and waited for with no deadline before it is
            // freed. Releasing opened_ then closes the device if this was its last handle.
            if (inFlight_) {
                libusb_cancel_transfer(transfer_);
                HandleEventsUntilDone(-1);
            }
            libusb_free_transfer(transfer_);
        }
        opened_.reset();
        libusb_unref_device(device_);
    }

    UsbStatus IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                        uint32_t& bytesReturned) override {
        bytesReturned = 0;
        const uint8_t* input = static_cast<const uint8_t*>(in);
        switch (code) {
            // Answers with the API version, low byte first, followed by zero bytes. An output
            // smaller than kDriverInfoSize gets 0xE0001002.
            case kIoctlGetDriverInfo: {
                if (outSize < kDriverInfoSize) {
                    return 0xE0001002;
                }
                uint8_t info[kDriverInfoSize] = {kUsbDriverApiVersion & 0xFF,
                                                 kUsbDriverApiVersion >> 8};
                std::memcpy(out, info, kDriverInfoSize);
                bytesReturned = kDriverInfoSize;
                return kUsbOk;
            }
            case kIoctlGetDescriptor:
                if (inSize < 8) {
                    return 0xE0001001;
                }
                // Input bytes 4 and 5 give the descriptor type and index, and bytes 6 and 7 give
                // the language, low byte first.
                return GetDescriptor(input[4], input[5],
                                     static_cast<uint16_t>(input[6] | input[7] << 8),
                                     static_cast<uint8_t*>(out), outSize, bytesReturned);
            case kIoctlSetConfiguration:
                if (inSize < kSetConfigurationSize) {
                    return 0xE0001001;
                }
                return SetConfiguration(input);
            case kIoctlResetDevice:
                return ResetDevice();
            case kIoctlBindPipe:
                if (inSize < 1) {
                    return 0xE0001001;
                }
                return Bind(input[0]);
            case kIoctlUnbindPipe:
                if (endpoint_ == 0) {
                    return kUsbNotBound;
                }
                // Unbinding only forgets the endpoint; the interface claim stays with the shared
                // device.
                endpoint_ = 0;
                return kUsbOk;
            case kIoctlResetPipe:
                if (endpoint_ == 0 || !opened_) {
                    return kUsbNotBound;
                }
                return FromLibUsb(libusb_clear_halt(opened_->handle, endpoint_));
            default:
                return kUsbControlNotSupported;
        }
    }

    // Direction comes from bit 7 of the endpoint address: 0x81 is IN and needs read == true, while
    // 0x02 is OUT. The single transfer object is reused, and its timeout is 0 (none), so any time
    // limit comes only from WaitTransfer. On success it returns kUsbIoPending.
    UsbStatus StartTransfer(CUsbRequest& request, bool read) override {
        request.bytesTransferred = 0;
        if (endpoint_ == 0 || !opened_) {
            return kUsbNotBound;
        }
        if (read != ((endpoint_ & 0x80) != 0)) {
            return 0xE0001010;  // direction of the transfer does not match the pipe
        }
        if (!transfer_) {
            transfer_ = libusb_alloc_transfer(0);
            if (!transfer_) {
                return kUsbNoSystemMemory;
            }
        }
        done_ = 0;
        libusb_fill_bulk_transfer(transfer_, opened_->handle, endpoint_, request.buffer,
                                  static_cast<int>(request.bufferLength), OnTransferDone, &done_,
                                  0);
        int error = libusb_submit_transfer(transfer_);
        if (error != 0) {
            return FromLibUsb(error);
        }
        inFlight_ = true;
        return kUsbIoPending;
    }

    // Returns true at once when nothing is in flight. It returns false when the time runs out: the
    // transfer then stays in flight and can be waited for again or cancelled. A cancelled transfer
    // is collected here too, with the status kUsbCancelled.
    bool WaitTransfer(CUsbRequest& request, int timeoutMs) override {
        if (!inFlight_) {
            return true;
        }
        if (!HandleEventsUntilDone(timeoutMs)) {
            return false;
        }
        inFlight_ = false;
        request.bytesTransferred = static_cast<uint32_t>(transfer_->actual_length);
        request.status = FromTransferStatus(transfer_->status);
        return true;
    }

    void CancelTransfer(CUsbRequest& request) override {
        // Only asks libusb to stop the transfer. The completion must still be collected by
        // WaitTransfer or the destructor.
        request.cancelled = true;
        if (inFlight_) {
            libusb_cancel_transfer(transfer_);
        }
    }

  private:
    // A negative timeout waits with no deadline, pumping at most 1 s at a time. With timeoutMs =
    // 2500, the first pump gets tv = {2, 500000}, and later pumps get whatever time is left until
    // the deadline.
    bool HandleEventsUntilDone(int timeoutMs) {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done_) {
            long left = 1000;
            if (timeoutMs >= 0) {
                left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                        .count();
                if (left <= 0) {
                    return false;
                }
            }
            timeval tv{left / 1000, (left % 1000) * 1000};
            libusb_handle_events_timeout_completed(Context(), &tv, &done_);
        }
        return true;
    }

    // Opens the device on first need, or shares an opening that another handle already made.
    UsbStatus EnsureOpened() {
        if (opened_) {
            return kUsbOk;
        }
        return OpenShared(device_, opened_);
    }

    UsbStatus GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* out,
                            uint32_t outSize, uint32_t& bytesReturned) {
        // The parsed device descriptor is put back into its 18 wire bytes, with 16-bit fields low
        // byte first. It is cut to outSize.
        if (type == LIBUSB_DT_DEVICE) {
            // From the list, without opening the device.
            libusb_device_descriptor descriptor;
            int error = libusb_get_device_descriptor(device_, &descriptor);
            if (error != 0) {
                return FromLibUsb(error);
            }
            uint8_t raw[kDeviceDescriptorSize] = {descriptor.bLength,
                                                  descriptor.bDescriptorType,
                                                  static_cast<uint8_t>(descriptor.bcdUSB),
                                                  static_cast<uint8_t>(descriptor.bcdUSB >> 8),
                                                  descriptor.bDeviceClass,
                                                  descriptor.bDeviceSubClass,
                                                  descriptor.bDeviceProtocol,
                                                  descriptor.bMaxPacketSize0,
                                                  static_cast<uint8_t>(descriptor.idVendor),
                                                  static_cast<uint8_t>(descriptor.idVendor >> 8),
                                                  static_cast<uint8_t>(descriptor.idProduct),
                                                  static_cast<uint8_t>(descriptor.idProduct >> 8),
                                                  static_cast<uint8_t>(descriptor.bcdDevice),
                                                  static_cast<uint8_t>(descriptor.bcdDevice >> 8),
                                                  descriptor.iManufacturer,
                                                  descriptor.iProduct,
                                                  descriptor.iSerialNumber,
                                                  descriptor.bNumConfigurations};
            bytesReturned = std::min<uint32_t>(outSize, kDeviceDescriptorSize);
            std::memcpy(out, raw, bytesReturned);
            return kUsbOk;
        }
        UsbStatus status = EnsureOpened();
        if (status != kUsbOk) {
            return status;
        }
        // Other descriptors are read with a control request on the opened handle. The language is
        // not passed on.
        int got =
            libusb_get_descriptor(opened_->handle, type, index, out, static_cast<int>(outSize));
        (void)language;
        if (got < 0) {
            return FromLibUsb(got);
        }
        bytesReturned = static_cast<uint32_t>(got);
        return kUsbOk;
    }

    // The record holds the configuration index in bytes 0 and 1 and the interface count in bytes 2
    // and 3, both low byte first. Only a count of 1 is accepted. The index is turned into its
    // bConfigurationValue, which is set only when it differs from the active one. Any claim is
    // released first, and then interface 0 is claimed.
    UsbStatus SetConfiguration(const uint8_t* record) {
        uint16_t interfaces = static_cast<uint16_t>(record[2] | record[3] << 8);
        if (interfaces != 1) {
            return kUsbSetConfigurationFailed;
        }
        UsbStatus status = EnsureOpened();
        if (status != kUsbOk) {
            return status;
        }
        uint16_t configurationIndex = static_cast<uint16_t>(record[0] | record[1] << 8);
        libusb_config_descriptor* config = nullptr;
        int error = libusb_get_config_descriptor(device_, static_cast<uint8_t>(configurationIndex),
                                                 &config);
        if (error != 0) {
            return FromLibUsb(error);
        }
        int wanted = config->bConfigurationValue;
        libusb_free_config_descriptor(config);
        int active = -1;
        // The result is ignored. If the query fails, active stays -1, so the configuration is set
        // anyway.
        libusb_get_configuration(opened_->handle, &active);
        if (active != wanted) {
            if (opened_->claimed) {
                libusb_release_interface(opened_->handle, 0);
                opened_->claimed = false;
            }
            error = libusb_set_configuration(opened_->handle, wanted);
            if (error != 0) {
                return FromLibUsb(error);
            }
        }
        return Claim();
    }

    // Interface 0 is claimed once per opened device; every handle that shares it sees the same
    // flag.
    UsbStatus Claim() {
        if (opened_->claimed) {
            return kUsbOk;
        }
        int error = libusb_claim_interface(opened_->handle, 0);
        if (error != 0) {
            return FromLibUsb(error);
        }
        opened_->claimed = true;
        return kUsbOk;
    }

    UsbStatus ResetDevice() {
        UsbStatus status = EnsureOpened();
        if (status != kUsbOk) {
            return status;
        }
        return FromLibUsb(libusb_reset_device(opened_->handle));
    }

    UsbStatus Bind(uint8_t endpoint) {
        // Each handle binds one endpoint, and only after the device is open and its interface is
        // claimed.
        if (endpoint_ != 0) {
            return kUsbPipeAlreadyBound;
        }
        UsbStatus status = EnsureOpened();
        if (status == kUsbOk) {
            status = Claim();
        }
        if (status != kUsbOk) {
            return status;
        }
        endpoint_ = endpoint;
        return kUsbOk;
    }

    libusb_device* device_;
    std::shared_ptr<OpenedDevice> opened_;
    // 0 means no pipe is bound.
    uint8_t endpoint_ = 0;
    libusb_transfer* transfer_ = nullptr;
    // Set by OnTransferDone; cleared before each submit.
    int done_ = 0;
    // True from a successful submit until WaitTransfer collects the completion.
    bool inFlight_ = false;
};

}  // namespace

// Owns the device list and frees it in the destructor.
LibUsbDriver::LibUsbDriver(libusb_device** list, long count) : list_(list), count_(count) {}

LibUsbDriver::~LibUsbDriver() {
    // Passing 1 drops the list's references to its devices; open handles keep their own.
    libusb_free_device_list(list_, 1);
}

std::unique_ptr<LibUsbDriver> LibUsbDriver::Take() {
    libusb_context* context = Context();
    if (!context) {
        return nullptr;
    }
    libusb_device** list = nullptr;
    // The list is taken once, so later calls see only the devices present now.
    ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        return nullptr;
    }
    return std::unique_ptr<LibUsbDriver>(new LibUsbDriver(list, static_cast<long>(count)));
}

UsbStatus LibUsbDriver::EnumerateInstance(int instance) {
    // Instances are indexes into the list, from 0 to count_ - 1.
    return instance >= 0 && instance < count_ ? kUsbOk : kUsbNoSuchInstance;
}

UsbStatus LibUsbDriver::OpenInstance(int instance, std::unique_ptr<UsbDriverHandle>& handle) {
    if (EnumerateInstance(instance) != kUsbOk) {
        return kUsbNoSuchInstance;
    }
    handle = std::make_unique<LibUsbHandle>(list_[instance]);
    return kUsbOk;
}

}  // namespace kx
