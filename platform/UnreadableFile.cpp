#include "platform/UnreadableFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr int kMaxKeptPerSecond = 1000;

// The file as it was when it failed to read: a file put there since is not the one refused.
struct Noted {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

std::mutex& NotedLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Noted>& NotedFiles() {
    static std::vector<Noted> files;
    return files;
}

bool SameState(const Noted& a, const Noted& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool StateOf(const std::string& path, Noted& noted) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    noted.device = info.st_dev;
    noted.inode = info.st_ino;
    noted.size = info.st_size;
    noted.modified = info.st_mtim;
    return true;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// "<name>.unreadable-<stamp>[-n]", the name cut short when the whole would not fit.
std::string KeptNameFor(const std::string& target, const std::string& stamp, int n) {
    std::string suffix = ".unreadable-" + stamp;
    if (n > 1) {
        suffix += "-" + std::to_string(n);
    }
    std::string folder = target.substr(0, target.size() - FileNameOf(target).size());
    std::string name = FileNameOf(target);
    if (name.size() + suffix.size() > kMaxNameBytes) {
        name.resize(kMaxNameBytes - suffix.size());
    }
    return folder + name + suffix;
}

// A second name for the file, taken atomically so an earlier kept copy is never replaced.
std::string LinkAside(const std::string& target) {
    std::string stamp = TimeStamp();
    for (int n = 1; n <= kMaxKeptPerSecond; ++n) {
        std::string kept = KeptNameFor(target, stamp, n);
        if (::link(target.c_str(), kept.c_str()) == 0) {
            return kept;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links: a copy of the bytes, made without replacing.
        std::string bytes;
        if (!ReadWholeFile(target, bytes)) {
            return {};
        }
        NewFileResult copied = WriteNewFileAtomically(kept, bytes);
        if (copied == NewFileResult::kWritten) {
            return kept;
        }
        if (copied == NewFileResult::kFailed) {
            return {};
        }
    }
    return {};
}

std::string ForMessage(const std::string& path) {
    return Utf8To1252(path).value_or(path);
}

}  // namespace

void NoteUnreadableFile(const std::string& path) {
    Noted noted;
    if (!StateOf(WriteTargetOf(path), noted)) {
        return;
    }
    std::lock_guard<std::mutex> guard(NotedLock());
    for (const Noted& known : NotedFiles()) {
        if (SameState(known, noted)) {
            return;
        }
    }
    NotedFiles().push_back(noted);
}

bool KeepUnreadableFile(const std::string& target) {
    Noted now;
    if (!StateOf(target, now)) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(NotedLock());
        std::vector<Noted>& files = NotedFiles();
        auto found = files.begin();
        while (found != files.end() && !SameState(*found, now)) {
            ++found;
        }
        if (found == files.end()) {
            return true;
        }
        files.erase(found);  // kept once; the next write replaces what this run wrote
    }
    std::string kept = LinkAside(target);
    if (kept.empty()) {
        NoteUnreadableFile(target);  // still unkept: the write must wait
        return false;
    }
    ShowMessage(FormatText(NamedString("UnreadableFileKept").c_str(), ForMessage(target).c_str(),
                           ForMessage(kept).c_str()),
                MB_ICONEXCLAMATION);
    return true;
}

}  // namespace kx
