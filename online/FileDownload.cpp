#include "online/FileDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx {
namespace {

int CreateExclusively(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// The partial file is always made afresh and never through a link, so a name planted in a
// shared folder (a link to another file, another user's file) cannot receive the download.
std::FILE* OpenPartFile(const std::string& part) {
    int fd = CreateExclusively(part);
    struct stat info {};
    if (fd < 0 && errno == EEXIST && ::lstat(part.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid()) {
        // The leftover of a download of ours that was cut short.
        ::unlink(part.c_str());
        fd = CreateExclusively(part);
    }
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace

FileDownload::FileDownload(MessageTarget* window) : window_(window) {}

FileDownload::~FileDownload() {
    Cancel();
}

bool FileDownload::Start(const std::string& url, const std::string& destination) {
    Cancel();
    destination_ = destination;
    target_ = OpenPartFile(destination + ".part");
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
