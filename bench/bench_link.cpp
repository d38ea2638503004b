// Exchanges per second through DeviceLink against kobaltrix-cartsim, beside a raw ping-pong of
// 8-byte messages between two processes over the same kind of socket.

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link/DeviceLink.h"

// Passed to posix_spawn so the simulator starts with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Short rounds, alternating: the machine is shared, so each round sets the link beside the raw
// exchange measured just before it, and the ratio is the median of the rounds' ratios.
constexpr auto kRunTime = std::chrono::milliseconds(400);
// With nine rounds, the median is index 4 of the sorted values, the middle round.
constexpr int kRounds = 9;

// Exchanges are counted in blocks of 256, so the clock is read once per block. A run can overshoot
// kRunTime by up to one block, which is why the rate divides by the measured time rather than
// kRunTime.
double LinkRate(kx::DeviceLink& link) {
    kx::Packet reply;
    long exchanges = 0;
    Clock::time_point start = Clock::now();
    Clock::time_point end = start + kRunTime;
    while (Clock::now() < end) {
        for (int i = 0; i < 256; ++i) {
            // A poll while the cartridge waits for a command: one answer each, no state kept.
            link.SendPacket(kx::PollPacket());
            link.ReceivePacket(reply);
        }
        exchanges += 256;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return exchanges / seconds;
}

// A forked child echoes each 8-byte message until recv returns anything but 8 bytes, which happens
// when the parent closes its end. The parent then reaps it. If socketpair fails, the result is 0,
// and main turns that into a ratio of 0.
double RawRate() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
        return 0;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        char message[8];
        // SOCK_SEQPACKET keeps message boundaries, so each recv takes one whole message.
        while (::recv(pair[1], message, sizeof message, 0) == sizeof message) {
            ::send(pair[1], message, sizeof message, MSG_NOSIGNAL);
        }
        ::_exit(0);
    }
    ::close(pair[1]);
    char message[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    long exchanges = 0;
    Clock::time_point start = Clock::now();
    Clock::time_point end = start + kRunTime;
    while (Clock::now() < end) {
        for (int i = 0; i < 256; ++i) {
            ::send(pair[0], message, sizeof message, MSG_NOSIGNAL);
            ::recv(pair[0], message, sizeof message, 0);
        }
        exchanges += 256;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(pair[0]);
    ::waitpid(child, nullptr, 0);
    return exchanges / seconds;
}

// Makes one connect attempt and closes the socket at once. It succeeds only after the simulator
// listens on the path. The zero-initialised address with a copy of at most size-1 bytes keeps
// sun_path terminated.
bool Accepts(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

int main() {
    char folder[] = "/tmp/bench_link-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string socketPath = std::string(folder) + "/cart.sock";
    std::string program = std::string(KX_BINARY_DIR) + "/kobaltrix-cartsim";
    char* argv[] = {program.data(), const_cast<char*>("--socket"), socketPath.data(), nullptr};
    pid_t sim = -1;
    if (::posix_spawn(&sim, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "bench_link: cannot start %s\n", argv[0]);
        return 1;
    }
    // Polls every 5 ms for up to 30 s. After the deadline it carries on regardless, and EnsureOpen
    // below reports the failure.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (!Accepts(socketPath) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::setenv("KOBALTRIX_CARTRIDGE", ("sim:" + socketPath).c_str(), 1);

    kx::DeviceLink deviceLink;
    // Failure only warns. The loop below then runs no rounds, and every median prints as 0.
    if (!deviceLink.EnsureOpen()) {
        std::fprintf(stderr, "bench_link: the virtual cartridge was not found on %s\n",
                     socketPath.c_str());
    }
    std::vector<double> raws, links, ratios;
    // Each round measures raw and then link back to back, so each ratio compares neighbours in
    // time.
    for (int round = 0; round < kRounds && deviceLink.IsOpen(); ++round) {
        raws.push_back(RawRate());
        links.push_back(LinkRate(deviceLink));
        // A failed raw measurement yields 0 instead of a division by zero.
        ratios.push_back(raws.back() > 0 ? links.back() / raws.back() : 0.0);
    }
    // Takes values by copy so sorting leaves the vectors alone. For an even count it picks the
    // upper middle; for an empty vector it returns 0.
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    double raw = median(raws);
    double link = median(links);
    deviceLink.CloseCartridge();

    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    ::rmdir(folder);

    std::printf("raw ping-pong      %10.0f exchanges/s (median of %zu rounds)\n", raw, raws.size());
    std::printf("DeviceLink + sim   %10.0f exchanges/s\n", link);
    // The reported ratio is the median of the per-round ratios, not link divided by raw.
    std::printf("RATIO link_exchange_rate %.3f (goal >= 0.7)\n", median(ratios));
    return 0;
}
