#include "online/FileDownload.h"

namespace kx {

FileDownload::FileDownload(MessageTarget* window) : window_(window) {}

FileDownload::~FileDownload() {
    Cancel();
}

bool FileDownload::Start(const std::string& url, const std::string& destination) {
    Cancel();
    destination_ = destination;
    target_ = std::fopen((destination + ".part").c_str(), "wb");
    if (target_ == nullptr) {
        return false;
    }
    feed_ = std::make_unique<CMyAdFeed>(window_);
    feed_->SetSink(target_);
    feed_->Open(url);
    return true;
}

bool FileDownload::CloseTarget(bool keep) {
    if (feed_) {
        feed_->Close();  // the stream writes no more once its thread has ended
    }
    bool kept = false;
    if (target_ != nullptr) {
        bool written = std::fclose(target_) == 0 && !(feed_ && feed_->Failed());
        target_ = nullptr;
        std::string part = destination_ + ".part";
        kept = keep && written && std::rename(part.c_str(), destination_.c_str()) == 0;
        if (!kept) {
            std::remove(part.c_str());
        }
    }
    feed_.reset();
    return kept;
}

bool FileDownload::Finish() {
    return CloseTarget(true);
}

void FileDownload::Cancel() {
    CloseTarget(false);
}

}  // namespace kx
