/*
 * Runs the kobaltrix-cartsim program as a child process and tracks it through pid_, where -1 means
 * there is no child to signal or wait for. The constructor writes any given state and spawns the
 * program with the paths of its socket, state, trace and events files. It then tries the socket
 * every 5 ms until a connection is accepted, the child ends or 30 s pass. Running, Stop and Kill
 * reap the child and reset pid_, so the destructor acts only on a child still alive. The readers
 * parse the files the program writes.
 */
#include "tests/support/CartSim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace kx::test {
namespace {

using Clock = std::chrono::steady_clock;

// Makes one connect attempt on a sequenced-packet Unix socket and closes it at once. The zeroed
// address keeps sun_path terminated, and a longer path is cut to fit.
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

// Waits up to timeout for the child to end; its wait status, or -2 when it is still running.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return status;
        }
        // A failed waitpid gives 0, which WIFEXITED and WEXITSTATUS read as a normal exit with
        // status 0.
        if (done < 0 || Clock::now() >= deadline) {
            return done < 0 ? 0 : -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::vector<std::string> ReadLines(const std::string& path) {
    std::istringstream text(ReadFileOrEmpty(path));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        lines.push_back(line);
    }
    return lines;
}

CartSim::CartSim(std::vector<std::string> flags, const CartState* state)
    : socket_(dir_.File("cart.sock")) {
    if (state) {
        EXPECT_TRUE(WriteCartState(StatePath(), *state));
    }
    std::vector<std::string> words = {BuiltProgram("kobaltrix-cartsim"),
                                      "--socket",
                                      socket_,
                                      "--state",
                                      StatePath(),
                                      "--trace",
                                      TracePath(),
                                      "--events",
                                      EventsPath()};
    words.insert(words.end(), flags.begin(), flags.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must outlive the posix_spawn call.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be the program's full path. The child
    // inherits this environment as it is, before env_ sets KOBALTRIX_CARTRIDGE below.
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        pid_ = -1;
        return;
    }
    env_ = std::make_unique<EnvGuard>("KOBALTRIX_CARTRIDGE", CartridgeSetting());
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (!Accepts(socket_)) {
        // Running reaps a child that quit during start-up, so the wait ends early instead of
        // taking the full 30 s. On a timeout pid_ stays set, and the destructor stops the child.
        if (!Running() || Clock::now() >= deadline) {
            ADD_FAILURE() << "kobaltrix-cartsim did not come up on " << socket_;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CartSim::~CartSim() {
    if (pid_ > 0) {
        Stop();
    }
}

bool CartSim::Running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int CartSim::Stop() {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, SIGTERM);
    int status = WaitForExit(pid_, std::chrono::seconds(20));
    // Status -2 means the child is still running after 20 s, so SIGKILL follows and then a second
    // wait.
    if (status == -2) {
        ADD_FAILURE() << "kobaltrix-cartsim did not stop on SIGTERM";
        ::kill(pid_, SIGKILL);
        status = WaitForExit(pid_, std::chrono::seconds(20));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CartSim::Kill() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_, std::chrono::seconds(20));
    pid_ = -1;
}

std::vector<std::string> CartSim::Trace() const {
    return ReadLines(TracePath());
}

std::vector<std::string> CartSim::Events() const {
    return ReadLines(EventsPath());
}

std::vector<std::string> CartSim::EventsWhenAllClosed() const {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::vector<std::string> events = Events();
        long balance = 0;
        for (const std::string& event : events) {
            // rfind at position 0 tests a prefix. For example, the events open a, open b, close a
            // leave a balance of 1, so polling goes on.
            balance += event.rfind("open ", 0) == 0;
            balance -= event.rfind("close ", 0) == 0;
        }
        // At the deadline the events are returned anyway, and the test fails on the uneven count.
        if (balance == 0 || Clock::now() >= deadline) {
            EXPECT_EQ(balance, 0) << "instances left open";
            return events;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CartState CartSim::State() const {
    CartState state;
    std::string error;
    // When the read fails, the test records the error and a default-constructed state is returned.
    EXPECT_TRUE(ReadCartState(StatePath(), state, &error)) << error;
    return state;
}

}  // namespace kx::test
