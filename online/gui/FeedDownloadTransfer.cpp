/*
 * Adapts a FileDownload to the DownloadTransfer interface: Start replaces any earlier download,
 * Finish keeps the destination only when the download reports completion, and Cancel drops the
 * download.
 */
#include "online/gui/FeedDownloadTransfer.h"

namespace kx {

FeedDownloadTransfer::~FeedDownloadTransfer() {
    Cancel();
}

bool FeedDownloadTransfer::Start(const std::string& url, const std::string& destination,
                                 std::shared_ptr<MessageTarget> target) {
    // Cancel comes first because the old FileDownload holds a raw pointer to the old target_, so
    // it must be gone before target_ is replaced.
    Cancel();
    target_ = std::move(target);
    file_.emplace(target_.get());
    return file_->Start(url, destination);
}

void FeedDownloadTransfer::Cancel() {
    file_.reset();  // stops the stream and removes the partial file
}

bool FeedDownloadTransfer::Finish() {
    bool complete = file_ && file_->Finish();
    finishedPath_ = complete ? file_->Destination() : std::string();
    file_.reset();
    return complete;
}

bool FeedDownloadTransfer::Failed() const {
    return file_ && file_->Failed();
}

DownloadTransferFactory FeedDownloadTransfer::Factory() {
    return [] { return std::make_unique<FeedDownloadTransfer>(); };
}

}  // namespace kx
