#pragma once
// The download dialog's transfer over the core download stream: the file is written to
// "<destination>.part" by CMyAdFeed and renamed when complete; Cancel leaves nothing behind.

#include <memory>
#include <optional>
#include <string>

#include "online/DownloadTransfer.h"
#include "online/FileDownload.h"

namespace kx {

class FeedDownloadTransfer : public DownloadTransfer {
  public:
    FeedDownloadTransfer() = default;
    ~FeedDownloadTransfer() override;

    bool Start(const std::string& url, const std::string& destination,
               std::shared_ptr<MessageTarget> target) override;
    void Cancel() override;
    bool Finish() override;
    bool Failed() const override;
    std::string FinishedPath() const override { return finishedPath_; }

    // The factory the download dialog uses when its caller gives none.
    static DownloadTransferFactory Factory();

  private:
    // Kept so that the stream's messages always have somewhere to go while it runs.
    std::shared_ptr<MessageTarget> target_;
    std::optional<FileDownload> file_;
    std::string finishedPath_;
};

}  // namespace kx
