#pragma once
// A device handle bound to one bulk endpoint, with single reads and writes under a time-out.

#include <cstdint>

#include "link/UsbDevice.h"

namespace kx {

// One read or write, on the caller's stack; the buffer is the caller's.
struct CUsbRequest {
    uint8_t* buffer = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesTransferred = 0;
    UsbStatus status = 0;
    bool cancelled = false;
};

class CUsbPipe : public CUsbDevice {
  public:
    UsbStatus Bind(int instance, uint8_t endpointAddress, UsbDriver* deviceInfoSet,
                   const char* interfaceGuid);
    UsbStatus Unbind();
    UsbStatus ResetPipe();

    // One transfer; on return length holds the bytes transferred. A transfer that does not
    // finish within timeoutMs is cancelled, and waited for, before kUsbTimeout is returned.
    UsbStatus Read(uint8_t* buffer, uint32_t& length, int timeoutMs);
    UsbStatus Write(const uint8_t* buffer, uint32_t& length, int timeoutMs);

  private:
    UsbStatus Transfer(uint8_t* buffer, uint32_t& length, int timeoutMs, bool read);
};

}  // namespace kx
