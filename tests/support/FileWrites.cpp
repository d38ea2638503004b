/*
 * Watches the file's folder through a non-blocking inotify descriptor for close-after-write and
 * moved-in events. Count drains whatever is pending and adds each event whose name matches to a
 * total kept across calls.
 */
#include "tests/support/FileWrites.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::test {

FileWrites::FileWrites(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The folder keeps its trailing slash, and a bare name is watched in ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    if (fd_ >= 0) {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0)
            << folder << ": " << std::strerror(errno);
    }
}

FileWrites::~FileWrites() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FileWrites::Count() {
    alignas(inotify_event) char buffer[64 * 1024];
    while (fd_ >= 0) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // nothing more is pending
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name_ == event->name) {
                ++count_;
            }
            // Events vary in length: a fixed header followed by len bytes of NUL-padded name. That
            // padding is why the name can compare equal to name_.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return count_;
}

}  // namespace kx::test
