#include "online/FirmwareDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "online/SignedDownload.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"

namespace kx {
namespace {

constexpr char kFirmwareFolderPrefix[] = "kobaltrix-firmware-";
constexpr char kFirmwareDownloadName[] = "firmware.kxu";

}  // namespace

FirmwareDownload::FirmwareDownload() : folder_(kFirmwareFolderPrefix) {}

FirmwareDownloadResult FirmwareDownload::Fetch(const std::string& url,
                                               const std::string& destination,
                                               const DownloadDialogRunner& runDownloadDialog) {
    verified_.clear();
    // The place must take a file before anything is fetched; an existing file is kept as it is
    // until a signed download replaces it whole.
    const bool existed = PathTaken(destination);
    int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return FirmwareDownloadResult::kCancelled;
    }
    ::close(fd);
    auto giveUp = [&](FirmwareDownloadResult result) {
        folder_.RemoveFiles();
        if (!existed) {
            std::remove(destination.c_str());
        }
        return result;
    };
    if (!folder_.Made()) {
        return giveUp(FirmwareDownloadResult::kCancelled);
    }
    const std::string fetched = folder_.File(kFirmwareDownloadName);
    if (runDownloadDialog({url}, {fetched}, std::string()) != IDOK) {
        return giveUp(FirmwareDownloadResult::kCancelled);
    }
    if (CheckDownloadSignature(url, fetched) != DownloadSignature::kValid) {
        ShowMessage(NamedString("FirmwareNotSigned"), MB_OK | MB_ICONEXCLAMATION);
        return giveUp(FirmwareDownloadResult::kRefused);
    }
    std::string bytes;
    if (!ReadWholeFile(fetched, bytes) || !WriteFileAtomically(destination, bytes)) {
        ShowMessage(FormatText(NamedString("CantOpenFile").c_str(), destination.c_str()));
        return giveUp(FirmwareDownloadResult::kCancelled);
    }
    verified_ = fetched;
    return FirmwareDownloadResult::kReady;
}

}  // namespace kx
