/*
 * Spawns python3 running tests/support/http_server.py on the root folder, with its standard output
 * on a pipe, and takes the first line printed as the port. Tests talk to the server through files
 * in that root: Put writes content, SetFault appends rules to .faults, and RequestCount reads the
 * .requests log. The destructor sends SIGTERM and waits for the server to end.
 */
#include "tests/support/HttpTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kx::test {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Creates each prefix of path that ends before a slash, starting past position 0 so a leading
// slash is never a target. Failures, such as folders that already exist, are ignored, and the last
// part is left for the file.
void MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
}

// Reads the first line the server prints, waiting up to 30 s on a loaded machine.
std::string ReadFirstLine(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Short polls let the 30 s deadline be checked even while no output arrives.
        if (::poll(&p, 1, 200) <= 0) {
            continue;
        }
        char c = 0;
        ssize_t got = ::read(fd, &c, 1);
        if (got <= 0) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return std::string();
}

}  // namespace

HttpTestServer::HttpTestServer(const std::string& root) : root_(root) {
    // Trailing slashes are removed but a lone "/" stays, so joined paths get a single slash.
    while (root_.size() > 1 && root_.back() == '/') {
        root_.pop_back();
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string script = std::string(KX_SOURCE_DIR) + "/tests/support/http_server.py";
    const char* argv[] = {"python3", script.c_str(), root_.c_str(), nullptr};
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return;
    }
    pid_ = pid;
    std::string line = ReadFirstLine(pipeFds[0]);
    ::close(pipeFds[0]);
    long port = line.empty() ? 0 : std::strtol(line.c_str(), nullptr, 10);
    // When the line is empty or out of range, port_ keeps its initial value.
    if (port > 0 && port < 65536) {
        port_ = static_cast<uint16_t>(port);
    }
}

HttpTestServer::~HttpTestServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Waits without a time limit, retrying only when a signal interrupts the wait.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string HttpTestServer::HostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://" + HostPort() + path;
}

void HttpTestServer::Put(const std::string& path, const std::string& bytes) const {
    std::string full = root_ + (path.empty() || path[0] != '/' ? "/" : "") + path;
    MakeParents(full);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void HttpTestServer::SetFault(const std::string& path, Fault fault, long arg) const {
    // Any fault other than NotFound, Slow or CutOff is written as stall.
    const char* mode = fault == Fault::NotFound ? "404"
                       : fault == Fault::Slow   ? "slow"
                       : fault == Fault::CutOff ? "cut"
                                                : "stall";
    // Existing rules are kept, so they accumulate until ClearFaults removes the file.
    std::string rules = ReadAll(root_ + "/.faults");
    rules += path + " " + mode + " " + std::to_string(arg) + "\n";
    // Replaced by rename so the server never reads half a rules file.
    std::string temp = root_ + "/.faults.tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << rules;
    }
    std::rename(temp.c_str(), (root_ + "/.faults").c_str());
}

void HttpTestServer::ClearFaults() const {
    std::remove((root_ + "/.faults").c_str());
}

size_t HttpTestServer::RequestCount(const std::string& path) const {
    std::istringstream log(ReadAll(root_ + "/.requests"));
    std::string line;
    size_t count = 0;
    while (std::getline(log, line)) {
        // A line must equal "GET " plus path exactly, so a path written any other way is counted
        // separately.
        if (line == "GET " + path) {
            ++count;
        }
    }
    return count;
}

}  // namespace kx::test
