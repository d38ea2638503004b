#include "link/UsbPipe.h"

namespace kx {

UsbStatus CUsbPipe::Bind(int instance, uint8_t endpointAddress, UsbDriver* deviceInfoSet,
                         const char* interfaceGuid) {
    UsbStatus status = Open(instance, deviceInfoSet, interfaceGuid);
    if (status != kUsbOk) {
        return status;
    }
    return IoControl(kIoctlBindPipe, &endpointAddress, 1, nullptr, 0);
}

UsbStatus CUsbPipe::Unbind() {
    return IoControl(kIoctlUnbindPipe, nullptr, 0, nullptr, 0);
}

UsbStatus CUsbPipe::ResetPipe() {
    return IoControl(kIoctlResetPipe, nullptr, 0, nullptr, 0);
}

UsbStatus CUsbPipe::Read(uint8_t* buffer, uint32_t& length, int timeoutMs) {
    return Transfer(buffer, length, timeoutMs, true);
}

UsbStatus CUsbPipe::Write(const uint8_t* buffer, uint32_t& length, int timeoutMs) {
    // The driver only reads from the buffer of a write.
    return Transfer(const_cast<uint8_t*>(buffer), length, timeoutMs, false);
}

UsbStatus CUsbPipe::Transfer(uint8_t* buffer, uint32_t& length, int timeoutMs, bool read) {
    if (!handle_) {
        length = 0;
        return kUsbDeviceNotOpen;
    }
    CUsbRequest request;
    request.buffer = buffer;
    request.bufferLength = length;

    UsbStatus result = handle_->StartTransfer(request, read);
    if (result == kUsbIoPending) {
        if (!handle_->WaitTransfer(request, timeoutMs)) {
            result = kUsbTimeout;
        } else {
            result = request.status;
        }
        if (result == kUsbTimeout) {
            // The buffer must no longer be in use when we return: cancel, then wait for the
            // cancelled request to finish. Its own status does not change the result.
            handle_->CancelTransfer(request);
            handle_->WaitTransfer(request, -1);
        }
    }
    length = request.bytesTransferred;
    return result;
}

}  // namespace kx
