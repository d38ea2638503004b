#pragma once
// Raised when a packet cannot be sent or received in time. An ordinary exception, thrown and
// caught by value; it keeps the transport status for logs, nothing to free.

#include <stdexcept>

#include "link/UsbStatus.h"

namespace kx {

class CUsbException : public std::runtime_error {
  public:
    explicit CUsbException(UsbStatus status);
    UsbStatus Status() const { return status_; }

  private:
    UsbStatus status_;
};

}  // namespace kx
