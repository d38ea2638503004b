#include "online/FileDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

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

constexpr int kMaxFreeNameAttempts = 1000;

// The finished file takes its planned name only if nothing holds it by now, decided by the file
// system: the name was free when the list was planned, but a save imported meanwhile may hold it.
// Otherwise it takes the next free name beside it ("<stem>_<n><extension>").
bool MoveIntoPlace(const std::string& part, std::string& destination) {
    const std::string stem = StripExtension(destination);
    const std::string extension = destination.substr(stem.size());
    for (int n = 0; n < kMaxFreeNameAttempts; ++n) {
        std::string candidate = n == 0 ? destination : stem + "_" + std::to_string(n) + extension;
        switch (MoveToNewName(part, candidate)) {
            case NewFileResult::kWritten:
                destination = candidate;
                return true;
            case NewFileResult::kFailed:
                return false;
            case NewFileResult::kTaken:
                break;
        }
    }
    return false;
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
        kept = keep && written && MoveIntoPlace(part, destination_);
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
