#pragma once
// The driver stand-in: what the transport asks of the generic USB driver. A UsbDriver is the
// device-information set of one search (the instances present when it was taken); a
// UsbDriverHandle is one opened instance that accepts the driver's control requests by code and
// runs bulk transfers on the pipe it is bound to. Two backends: libusb-1.0 for the real
// cartridge, and the virtual cartridge reached over its Unix socket
// (KOBALTRIX_CARTRIDGE=sim:<socket>).

#include <cstdint>
#include <memory>
#include <string>

#include "link/UsbStatus.h"

namespace kx {

struct CUsbRequest;

class UsbDriverHandle {
  public:
    virtual ~UsbDriverHandle() = default;

    // One control request; the caller serialises requests on a handle.
    virtual UsbStatus IoControl(uint32_t code, const void* in, uint32_t inSize, void* out,
                                uint32_t outSize, uint32_t& bytesReturned) = 0;
    // Starts a bulk read (IN) or write (OUT) on the bound pipe: 0 when it finished at once
    // (request.bytesTransferred set), kUsbIoPending when it runs on, else the failure.
    virtual UsbStatus StartTransfer(CUsbRequest& request, bool read) = 0;
    // Waits up to timeoutMs (negative: no limit) for the started transfer; true once it has
    // finished, with request.status and request.bytesTransferred set.
    virtual bool WaitTransfer(CUsbRequest& request, int timeoutMs) = 0;
    // Cancels the pending transfer; it then finishes (cancelled) at the next WaitTransfer.
    virtual void CancelTransfer(CUsbRequest& request) = 0;
};

class UsbDriver {
  public:
    virtual ~UsbDriver() = default;

    // kUsbNoSuchInstance when the set holds no such instance, else 0.
    virtual UsbStatus EnumerateInstance(int instance) = 0;
    // Opens the instance (the stand-in for creating a file on the instance's path).
    virtual UsbStatus OpenInstance(int instance, std::unique_ptr<UsbDriverHandle>& handle) = 0;
};

// Takes the device-information set of the configured backend: the virtual cartridge when
// KOBALTRIX_CARTRIDGE is "sim:<socket>", else libusb. Null when the set cannot be taken.
std::unique_ptr<UsbDriver> TakeDeviceSet();

}  // namespace kx
