#include "online/TrustedKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kx {

#ifdef KX_TRUSTED_KEY_FILE_ALLOWED
const bool kExtraTrustedKeyAllowed = true;
#else
const bool kExtraTrustedKeyAllowed = false;
#endif

namespace {

// A public-key file is two short lines; anything larger is not one.
constexpr size_t kMaxKeyFileBytes = 4096;

// Whoever may change the key file may make the program trust anything: only a file of the user's
// own (or root's) that nobody else can write is taken.
bool OwnedAndGuarded(const struct stat& info) {
    return (info.st_uid == ::geteuid() || info.st_uid == 0) &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Only a regular file of a plausible size is read; a pipe or a device never blocks the program.
bool ReadKeyFile(const char* path, std::string& text) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && OwnedAndGuarded(info) &&
              static_cast<size_t>(info.st_size) <= kMaxKeyFileBytes;
    if (ok) {
        text.resize(kMaxKeyFileBytes);
        ssize_t got = ::read(fd, text.data(), text.size());
        ok = got >= 0;
        text.resize(ok ? static_cast<size_t>(got) : 0);
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::vector<MinisignPublicKey> TrustedPublicKeys() {
    std::vector<MinisignPublicKey> keys;
    if (auto maker = ParseMinisignPublicKey(kMakerPublicKey)) {
        keys.push_back(*maker);
    }
    if (!kExtraTrustedKeyAllowed) {
        return keys;
    }
    const char* extra = std::getenv(kExtraTrustedKeyVariable);
    std::string text;
    if (extra != nullptr && *extra != '\0' && ReadKeyFile(extra, text)) {
        if (auto key = ParseMinisignPublicKey(text)) {
            keys.push_back(*key);
        }
    }
    return keys;
}

}  // namespace kx
