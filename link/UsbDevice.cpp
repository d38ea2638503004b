/*
 * Opens one driver instance and sends it control requests. The instance is opened through the
 * caller's device set, or through a set taken just for this open. Before the handle is kept, the
 * driver's API version is checked. Every request goes through IoControl, which refuses when no
 * handle is held and takes a mutex around the call to the handle. The descriptor, configuration
 * and reset helpers only fill in fixed arguments for it. Close drops the handle, and the
 * destructor calls Close.
 */
#include "link/UsbDevice.h"

#include <cstring>

namespace kx {

CUsbDevice::~CUsbDevice() {
    Close();
}

UsbStatus CUsbDevice::Open(int instance, UsbDriver* deviceInfoSet, const char* interfaceGuid) {
    if (handle_) {
        return kUsbOk;
    }
    std::unique_ptr<UsbDriver> ownSet;
    if (deviceInfoSet) {
        // The interface string is required only when the caller supplies the set; this function
        // does not read it otherwise.
        if (!interfaceGuid) {
            return kUsbInvalidParameter;
        }
        UsbStatus found = deviceInfoSet->EnumerateInstance(instance);
        if (found != kUsbOk) {
            return found;
        }
    } else {
        // Opening by instance number alone: the instance of the backend's current list.
        ownSet = TakeDeviceSet();
        // A null set means the backend could not be taken at all, so it is reported as no device
        // found.
        if (!ownSet) {
            return kUsbDeviceNotFound;
        }
        deviceInfoSet = ownSet.get();
    }
    std::unique_ptr<UsbDriverHandle> handle;
    // Any failure from OpenInstance becomes kUsbDeviceNotFound, and so does a success that leaves
    // the handle null; the backend's own status is dropped.
    if (deviceInfoSet->OpenInstance(instance, handle) != kUsbOk || !handle) {
        return kUsbDeviceNotFound;
    }
    // The handle must be stored before GetDriverInfo, because IoControl returns kUsbDeviceNotOpen
    // while handle_ is empty.
    handle_ = std::move(handle);

    uint8_t info[kDriverInfoSize] = {};
    UsbStatus status = GetDriverInfo(info);
    if (status != kUsbOk) {
        Close();
        return status;
    }
    // The API version is the first two bytes as a little-endian word: info[0]=0x34, info[1]=0x12
    // gives 0x1234.
    uint16_t apiVersion = static_cast<uint16_t>(info[0] | info[1] << 8);
    if (apiVersion != kUsbDriverApiVersion) {
        Close();
        return kUsbApiVersionMismatch;
    }
    return kUsbOk;
}

void CUsbDevice::Close() {
    handle_.reset();
}

UsbStatus CUsbDevice::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out,
                                uint32_t outSize, uint32_t* bytesReturned) {
    if (!handle_) {
        return kUsbDeviceNotOpen;
    }
    uint32_t returned = 0;
    UsbStatus status;
    {
        // Only the call into the handle is locked; the open check above runs outside the lock.
        std::lock_guard<std::mutex> guard(lock_);
        status = handle_->IoControl(code, in, inSize, out, outSize, returned);
    }
    // bytesReturned is optional and is written even when the request failed.
    if (bytesReturned) {
        *bytesReturned = returned;
    }
    return status;
}

UsbStatus CUsbDevice::GetDriverInfo(uint8_t out12[kDriverInfoSize]) {
    return IoControl(kIoctlGetDriverInfo, nullptr, 0, out12, kDriverInfoSize);
}

UsbStatus CUsbDevice::GetDeviceDescriptor(uint8_t out18[kDeviceDescriptorSize]) {
    // Recipient 0 (32-bit), type 1, index 0, language 0.
    uint8_t request[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    return IoControl(kIoctlGetDescriptor, request, sizeof request, out18, kDeviceDescriptorSize);
}

UsbStatus CUsbDevice::SetConfiguration(const uint8_t record260[kSetConfigurationSize]) {
    return IoControl(kIoctlSetConfiguration, record260, kSetConfigurationSize, nullptr, 0);
}

UsbStatus CUsbDevice::ResetDevice() {
    return IoControl(kIoctlResetDevice, nullptr, 0, nullptr, 0);
}

void MakeSetConfigurationRecord(uint8_t record[kSetConfigurationSize]) {
    // Every byte not set below stays zero.
    std::memset(record, 0, kSetConfigurationSize);
    // Configuration index 0, one interface; interface 0, alternate setting 0, and a maximum
    // transfer size of 4096 as a little-endian 32-bit word at offset 8.
    record[2] = 1;
    record[9] = 0x10;
}

}  // namespace kx
