#pragma once
// Fetching the offered firmware file for the flash: into a fresh private folder, with its
// signature, and only when the maker signed it is it copied to the place the user chose and
// handed to the flash. An unsigned or wrongly signed file is removed and never flashed.

#include <cstdint>
#include <string>

#include "online/SetupLaunch.h"
#include "platform/PrivateFolder.h"

namespace kx {

enum class FirmwareDownloadResult {
    kCancelled,  // the place could not take a file, or the download ended without the file
    kRefused,    // the signature is missing or wrong: "FirmwareNotSigned" was shown
    kReady,      // VerifiedPath() holds the signed file, and the chosen place a copy of it
};

class FirmwareDownload {
  public:
    FirmwareDownload();
    ~FirmwareDownload() = default;
    FirmwareDownload(const FirmwareDownload&) = delete;
    FirmwareDownload& operator=(const FirmwareDownload&) = delete;

    // url and version: the firmware location and version of the version file; destination: the
    // path the user chose. The signature's trusted comment must name the file at url and that
    // version. A destination that did not exist before is removed again unless the result is
    // kReady; one that is no regular file (a device, a pipe) or a link another user planted in
    // a shared folder is never opened.
    FirmwareDownloadResult Fetch(const std::string& url, uint32_t version,
                                 const std::string& destination,
                                 const DownloadDialogRunner& runDownloadDialog);

    // The checked file in the private folder, to be flashed; gone when this object ends.
    const std::string& VerifiedPath() const { return verified_; }

  private:
    PrivateFolder folder_;
    std::string verified_;
};

}  // namespace kx
