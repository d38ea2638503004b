#pragma once
// What the download dialog needs from a transfer of one URL into one file: start it, cancel it,
// and have it report to the dialog's message target with WM_DOWNLOAD_PROGRESS (payload a
// DownloadProgress) and WM_DOWNLOAD_LAST_DATA once the last byte is in the file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/MessageTarget.h"

namespace kx {

// One progress report; the binding status numbers: 1 finding, 2 connecting, 11 sending the
// request, 5 downloading, 6 end of data.
struct DownloadProgress {
    uint32_t progress = 0;
    uint32_t maximum = 0;
    uint32_t statusCode = 0;
    std::string statusText;
};

class DownloadTransfer {
  public:
    virtual ~DownloadTransfer() = default;
    // False when the destination cannot be opened for writing.
    virtual bool Start(const std::string& url, const std::string& destination,
                       std::shared_ptr<MessageTarget> target) = 0;
    virtual void Cancel() = 0;
};

using DownloadTransferFactory = std::function<std::unique_ptr<DownloadTransfer>()>;

}  // namespace kx
