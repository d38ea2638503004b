#pragma once
// The driver stand-in for the virtual cartridge: the instances kobaltrix-cartsim presents on
// its Unix socket. Every opened instance is a connection of its own.

#include <memory>
#include <string>

#include "link/UsbDriver.h"

namespace kx {

class SimUsbDriver : public UsbDriver {
  public:
    // Asks the program listening on socketPath for its instances; null when it does not answer.
    static std::unique_ptr<SimUsbDriver> Take(const std::string& socketPath);

    UsbStatus EnumerateInstance(int instance) override;
    UsbStatus OpenInstance(int instance, std::unique_ptr<UsbDriverHandle>& handle) override;

  private:
    SimUsbDriver(std::string socketPath, uint32_t count);

    std::string socketPath_;
    uint32_t count_ = 0;
};

// The time a control request may take before the virtual cartridge counts as gone.
inline constexpr int kSimControlTimeoutMs = 30000;

}  // namespace kx
