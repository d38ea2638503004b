#pragma once
// The driver stand-in for the real cartridge: the USB devices libusb lists. A device's
// descriptor comes from the list without opening it, so devices this user may not open never
// stop the search; a device is opened only when it is configured or bound, which is done to the
// cartridge alone.

#include <memory>

#include "link/UsbDriver.h"

struct libusb_device;

namespace kx {

class LibUsbDriver : public UsbDriver {
  public:
    // The devices present now; null when libusb cannot list them.
    static std::unique_ptr<LibUsbDriver> Take();
    ~LibUsbDriver() override;

    UsbStatus EnumerateInstance(int instance) override;
    UsbStatus OpenInstance(int instance, std::unique_ptr<UsbDriverHandle>& handle) override;

  private:
    LibUsbDriver(libusb_device** list, long count);

    libusb_device** list_;
    long count_;
};

}  // namespace kx
