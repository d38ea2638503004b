/*
 * Picks the backend on every call: "sim:/tmp/cart" opens the virtual cartridge at "/tmp/cart", and
 * anything else, including unset, uses libusb.
 */
#include "link/UsbDriver.h"

#include <cstdlib>
#include <string>

#include "link/LibUsbDriver.h"
#include "link/SimUsbDriver.h"

namespace kx {

std::unique_ptr<UsbDriver> TakeDeviceSet() {
    const char* chosen = std::getenv("KOBALTRIX_CARTRIDGE");
    std::string value = chosen ? chosen : "";
    if (value.rfind("sim:", 0) == 0) {
        return SimUsbDriver::Take(value.substr(4));
    }
    return LibUsbDriver::Take();
}

}  // namespace kx
