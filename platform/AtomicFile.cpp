#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include "platform/LargePages.h"
#include "platform/Paths.h"
#include "platform/UnreadableFile.h"

namespace kx {
namespace {

constexpr std::string_view kTempPrefix = ".kxtmp-";
constexpr size_t kTempRandomDigits = 8;
constexpr std::time_t kRescanAfterSeconds = 600;
constexpr int kMaxLinkHops = 40;

std::mutex& OwnFoldersLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& OwnFolders() {
    static std::vector<std::string> folders;
    return folders;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsHexDigits(std::string_view text) {
    if (text.size() != kTempRandomDigits) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// The process a temporary name of ours was made by.
pid_t WriterOf(std::string_view name) {
    std::string_view rest = name.substr(kTempPrefix.size());
    size_t dash = rest.find('-');
    return static_cast<pid_t>(std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10));
}

// Only a file of ours whose writer is gone: a process number is the one sure sign, since a write
// of a large store may take any time. A number given to another process since keeps its file
// until that one ends too.
bool IsLeftover(int folderFd, const char* name) {
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    pid_t writer = WriterOf(name);
    return writer > 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH;
}

bool SameFolder(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder is one the program keeps its own files in; a folder the user names for an
// output is never swept.
bool IsOwnFolder(int folderFd) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(OwnFoldersLock());
    for (const std::string& own : OwnFolders()) {
        struct stat info {};
        if (::stat(own.c_str(), &info) == 0 && SameFolder(info, folder)) {
            return true;
        }
    }
    return false;
}

// Leftovers of writes cut short are looked for by the first write into one of the program's own
// folders, and again only after a while: a folder of many saves is not walked for every file
// written.
void RemoveLeftoverTemporaryFiles(const std::string& folder) {
    static std::mutex lock;
    static std::map<std::string, std::time_t> cleaned;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    int folderFd = ::dirfd(dir);
    bool due = IsOwnFolder(folderFd);
    if (due) {
        std::lock_guard<std::mutex> guard(lock);
        std::time_t now = std::time(nullptr);
        auto [at, first] = cleaned.emplace(folder, now);
        due = first || now - at->second >= kRescanAfterSeconds;
        at->second = due ? now : at->second;
    }
    while (const dirent* entry = due ? ::readdir(dir) : nullptr) {
        if (IsOwnTemporaryName(entry->d_name) && IsLeftover(folderFd, entry->d_name)) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The kernel's protected-symlink rule, which a write that resolves links itself would escape: a
// link in a sticky folder that others may write (a shared /tmp) is followed only when the user
// or the folder's owner made it, so another user's planted link never redirects a write.
bool MayFollowLink(const std::string& link, const struct stat& linkInfo) {
    if (linkInfo.st_uid == ::geteuid()) {
        return true;
    }
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || folder.st_uid == linkInfo.st_uid;
}

std::string TempNameIn(const std::string& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, "%.*s%ld-%08llx", static_cast<int>(kTempPrefix.size()),
                  kTempPrefix.data(), static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
    return JoinPath(folder, name);
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // some file systems cannot sync a folder; the rename stands regardless
        ::close(fd);
    }
}

// A fresh temporary file beside target holding the bytes, synced; empty on failure.
std::string WriteTemporaryBeside(const std::string& target, const FileProducer& produce,
                                 bool keepMode) {
    std::string folder = FolderOf(target);
    RemoveLeftoverTemporaryFiles(folder);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TempNameIn(folder);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return {};
        }
    }
    if (fd < 0) {
        return {};
    }
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (keepMode && ::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok =
        produce([fd](std::string_view piece) { return WriteAll(fd, piece); }) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

}  // namespace

bool IsOwnTemporaryName(std::string_view name) {
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) {
        return false;
    }
    std::string_view rest = name.substr(kTempPrefix.size());
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) {
        return false;
    }
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return IsHexDigits(rest.substr(dash + 1));
}

void SetOwnFolders(const std::vector<std::string>& folders) {
    std::lock_guard<std::mutex> guard(OwnFoldersLock());
    OwnFolders() = folders;
}

std::string WriteTargetOf(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) {
            return current;
        }
        link.resize(static_cast<size_t>(n));
        current = link.front() == '/' ? link : JoinPath(FolderOf(current), link);
    }
    return current;
}

OutputCheck ResolveOutput(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            target = current;  // a new file (or one the write itself will fail to make)
            return OutputCheck::kOk;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = current;
            return S_ISREG(info.st_mode) ? OutputCheck::kOk : OutputCheck::kNotRegular;
        }
        if (!MayFollowLink(current, info)) {
            return OutputCheck::kUnsafeLink;
        }
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) {
            return OutputCheck::kUnsafeLink;  // changed while being looked at
        }
        link.resize(static_cast<size_t>(n));
        current = link.front() == '/' ? link : JoinPath(FolderOf(current), link);
    }
    return OutputCheck::kUnsafeLink;  // a loop
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    return WriteFileAtomically(path, [bytes](const PieceWriter& write) { return write(bytes); });
}

bool WriteFileAtomically(const std::string& path, const FileProducer& produce) {
    std::string target;
    if (ResolveOutput(path, target) != OutputCheck::kOk) {
        return false;
    }
    std::string temp = WriteTemporaryBeside(target, produce, true);
    if (temp.empty()) {
        return false;
    }
    if (KeepUnreadableFile(target) && ::rename(temp.c_str(), target.c_str()) == 0) {
        SyncFolder(FolderOf(target));
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

NewFileResult WriteNewFileAtomically(const std::string& path, std::string_view bytes) {
    if (PathTaken(path)) {
        return NewFileResult::kTaken;  // spares the write; the rename below still decides
    }
    std::string temp = WriteTemporaryBeside(
        path, [bytes](const PieceWriter& write) { return write(bytes); }, false);
    if (temp.empty()) {
        return NewFileResult::kFailed;
    }
    NewFileResult moved = MoveToNewName(temp, path);
    ::unlink(temp.c_str());
    return moved;
}

NewFileResult MoveToNewName(const std::string& from, const std::string& to) {
    int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
        // A file system without rename-without-replace: a hard link is just as exclusive.
        moved = ::link(from.c_str(), to.c_str());
        if (moved == 0) {
            ::unlink(from.c_str());
        }
    }
    if (moved == 0) {
        SyncFolder(FolderOf(to));
        return NewFileResult::kWritten;
    }
    return errno == EEXIST ? NewFileResult::kTaken : NewFileResult::kFailed;
}

int OpenRegularFileAt(int directoryFd, const std::string& name, ReadFileStatus& status,
                      uint64_t* size) {
    // Without O_NONBLOCK the open of a named pipe waits for a writer that may never come.
    int fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = errno == ENXIO ? ReadFileStatus::kNotRegular : ReadFileStatus::kCannotOpen;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        status = ReadFileStatus::kCannotOpen;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        status = ReadFileStatus::kNotRegular;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size != nullptr) {
        *size = static_cast<uint64_t>(info.st_size);
    }
    status = ReadFileStatus::kOk;
    return fd;
}

ReadFileStatus ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxBytes) {
    ReadFileStatus status = ReadFileStatus::kOk;
    int fd = OpenRegularFileAt(AT_FDCWD, path, status);
    if (fd < 0) {
        return status;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return ReadFileStatus::kCannotOpen;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return ReadFileStatus::kTooLarge;
    }
    // Straight into the string at the size the file has, in as few calls as the kernel allows;
    // a file that grows meanwhile is read on to its end.
    size_t expected = static_cast<size_t>(info.st_size);
    bytes.clear();
    bytes.reserve(expected);
    AdviseLargePages(bytes.data(), expected);
    size_t done = 0;
    bool failed = false;
    auto readInto = [&](char* buffer, size_t) {
        while (done < expected) {
            ssize_t n = ::read(fd, buffer + done, expected - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            done += static_cast<size_t>(n);
        }
        return done;
    };
#ifdef __cpp_lib_string_resize_and_overwrite
    // read() fills the bytes: zeroing them first would pass over a large file once more.
    bytes.resize_and_overwrite(expected, readInto);
#else
    bytes.resize(expected);
    bytes.resize(readInto(bytes.data(), expected));
#endif
    if (failed) {
        ::close(fd);
        return ReadFileStatus::kCannotOpen;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return ReadFileStatus::kCannotOpen;
        }
        if (n == 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);  // it grew while being read
            return ReadFileStatus::kTooLarge;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadFileStatus::kOk;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    return ReadRegularFile(path, bytes) == ReadFileStatus::kOk;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool PathTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat ia {};
    struct stat ib {};
    return ::stat(a.c_str(), &ia) == 0 && ::stat(b.c_str(), &ib) == 0 && ia.st_dev == ib.st_dev &&
           ia.st_ino == ib.st_ino;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectories(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return IsDirectory(path);
}

int64_t FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

}  // namespace kx
