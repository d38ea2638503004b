/*
 * Fetches a firmware file through the download dialog into a separate folder and checks its
 * signature. Only then does it write the file to the destination as a whole. Any failure removes
 * the fetched files and, when the destination did not exist before, the empty file made to test
 * it. verified_ names the fetched copy only after success.
 */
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

FirmwareDownloadResult FirmwareDownload::Fetch(const std::string& url, uint32_t version,
                                               const std::string& destination,
                                               const DownloadDialogRunner& runDownloadDialog) {
    // A failed fetch leaves verified_ empty.
    verified_.clear();
    std::string target;
    if (ResolveOutput(destination, target) != OutputCheck::kOk) {
        ShowMessage(FormatText(NamedString("CantOpenFile").c_str(), destination.c_str()));
        return FirmwareDownloadResult::kCancelled;
    }
    // The place must take a file before anything is fetched; an existing file is kept as it is
    // until a signed download replaces it whole.
    const bool existed = PathTaken(destination);
    // There is no O_TRUNC, so an existing file keeps its bytes. The open only proves that the
    // place takes a file and is closed at once.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return FirmwareDownloadResult::kCancelled;
    }
    ::close(fd);
    // The destination is removed only if it did not exist before, since the open above may have
    // created it empty.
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
    // Any result other than IDOK, including a failed transfer, ends as kCancelled.
    if (runDownloadDialog({url}, {fetched}, std::string()) != IDOK) {
        return giveUp(FirmwareDownloadResult::kCancelled);
    }
    // A bad signature is reported as kRefused, which is distinct from a cancel.
    if (CheckDownloadSignature(url, fetched, version) != DownloadSignature::kValid) {
        ShowMessage(NamedString("FirmwareNotSigned"), MB_OK | MB_ICONEXCLAMATION);
        return giveUp(FirmwareDownloadResult::kRefused);
    }
    std::string bytes;
    // The bytes are copied from the signed file rather than moved, so verified_ still names the
    // checked download.
    if (!ReadWholeFile(fetched, bytes) || !WriteFileAtomically(destination, bytes)) {
        ShowMessage(FormatText(NamedString("CantOpenFile").c_str(), destination.c_str()));
        return giveUp(FirmwareDownloadResult::kCancelled);
    }
    verified_ = fetched;
    return FirmwareDownloadResult::kReady;
}

}  // namespace kx
