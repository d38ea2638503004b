#pragma once
// A real HTTP server on 127.0.0.1 for the online tests and benchmarks: tests/support/http_server.py
// run by Python 3 on an ephemeral port, serving the files of one folder, with faults per path.
// Nothing here depends on GoogleTest, so the benchmarks use it too.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kx::test {

class HttpTestServer {
  public:
    enum class Fault {
        NotFound,  // 404
        Slow,      // 1024-byte pieces, `arg` ms before each
        CutOff,    // the whole length announced, `arg` bytes sent, then the connection closed
        Stall,     // `arg` bytes sent, then nothing more while the connection stays open
    };

    // Serves the files under root (a folder that exists). Started() tells whether it runs.
    explicit HttpTestServer(const std::string& root);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Started() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    // "127.0.0.1:port", the form KOBALTRIX_VERSION_SERVER takes.
    std::string HostPort() const;
    // "http://127.0.0.1:port" + path (path begins with "/").
    std::string Url(const std::string& path) const;
    const std::string& Root() const { return root_; }

    // Writes a file under the root (folders created).
    void Put(const std::string& path, const std::string& bytes) const;
    // Applies a fault to one path from the next request on; ClearFaults removes every fault.
    void SetFault(const std::string& path, Fault fault, long arg = 0) const;
    void ClearFaults() const;
    // How many GET requests for this path the server has received so far.
    size_t RequestCount(const std::string& path) const;

  private:
    std::string root_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace kx::test
