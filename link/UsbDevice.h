#pragma once
// One open handle on a driver device instance and its control requests.

#include <cstdint>
#include <memory>
#include <mutex>

#include "link/UsbDriver.h"
#include "link/UsbStatus.h"

namespace kx {

// The interface class the driver exposes the cartridge under.
inline constexpr const char* kUsbioInterfaceGuid = "{325DDF96-938C-11D3-9E34-0080C82727F4}";

class CUsbDevice {
  public:
    CUsbDevice() = default;
    virtual ~CUsbDevice();
    CUsbDevice(const CUsbDevice&) = delete;
    CUsbDevice& operator=(const CUsbDevice&) = delete;

    // Opens the instance of the set (without a set: of a set taken for this open alone).
    // Returns 0 at once, doing nothing, when already open.
    UsbStatus Open(int instance, UsbDriver* deviceInfoSet, const char* interfaceGuid);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    UsbStatus IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                        uint32_t* bytesReturned = nullptr);
    UsbStatus GetDriverInfo(uint8_t out12[kDriverInfoSize]);
    UsbStatus GetDeviceDescriptor(uint8_t out18[kDeviceDescriptorSize]);
    UsbStatus SetConfiguration(const uint8_t record260[kSetConfigurationSize]);
    UsbStatus ResetDevice();

  protected:
    std::unique_ptr<UsbDriverHandle> handle_;

  private:
    std::mutex lock_;  // serialises control requests on this handle
};

// The set-configuration record of the cartridge: configuration 0, one interface, 4096-byte
// transfers.
void MakeSetConfigurationRecord(uint8_t record[kSetConfigurationSize]);

}  // namespace kx
