#include "online/TrustedKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kx {
namespace {

// A public-key file is two short lines; anything larger is not one.
constexpr size_t kMaxKeyFileBytes = 4096;

// Only a regular file of a plausible size is read; a pipe or a device never blocks the program.
bool ReadKeyFile(const char* path, std::string& text) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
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
