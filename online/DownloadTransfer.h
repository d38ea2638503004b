#pragma once
// What the download dialog needs from a transfer of one URL into one file: start it, cancel it,
// finish it, and have it report to the dialog's message target with WM_DOWNLOAD_PROGRESS
// (payload a DownloadProgress) and WM_DOWNLOAD_LAST_DATA once the last byte is in the file.
// FeedDownloadTransfer is the real one (the download stream over libcurl).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "online/MyAdFeed.h"  // DownloadProgress, the binding status numbers
#include "platform/MessageTarget.h"

namespace kx {

class DownloadTransfer {
  public:
    virtual ~DownloadTransfer() = default;
    // False when the destination cannot be opened for writing.
    virtual bool Start(const std::string& url, const std::string& destination,
                       std::shared_ptr<MessageTarget> target) = 0;
    virtual void Cancel() = 0;
    // Called once WM_DOWNLOAD_LAST_DATA has arrived: the file is made whole under its name.
    // False when it could not be.
    virtual bool Finish() { return true; }
    // After a Finish that succeeded: the name the file was given, when the planned one was taken
    // meanwhile; empty when it has the planned name.
    virtual std::string FinishedPath() const { return std::string(); }
    // The transfer ended without its last data (HTTP error, refused, cut off, stalled past the
    // time-outs); no WM_DOWNLOAD_LAST_DATA will come.
    virtual bool Failed() const { return false; }
};

using DownloadTransferFactory = std::function<std::unique_ptr<DownloadTransfer>()>;

}  // namespace kx
