#pragma once
// CMyAdFeed downloads one URL into an open file on a worker thread (libcurl) while the caller's
// thread keeps running, and tells a window by posted messages: 0x8105 with a progress record for
// every progress report, 0x8104 once the last data has been written.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "online/Internet.h"
#include "platform/MessageTarget.h"

namespace kx {

// The binding status codes a transfer reports, under their fixed numbers.
enum BindStatus : uint32_t {
    BINDSTATUS_FINDINGRESOURCE = 1,
    BINDSTATUS_CONNECTING = 2,
    BINDSTATUS_DOWNLOADINGDATA = 5,
    BINDSTATUS_ENDDOWNLOADDATA = 6,
    BINDSTATUS_SENDINGREQUEST = 11,
};

// The last-data flag of a data-available notification.
inline constexpr uint32_t BSCF_LASTDATANOTIFICATION = 4;

// The payload of 0x8105; every report gets its own record, owned by the receiver.
struct DownloadProgress {
    uint32_t progress = 0;
    uint32_t maximum = 0;
    uint32_t statusCode = 0;
    std::string statusText;
};

class CMyAdFeed {
  public:
    explicit CMyAdFeed(MessageTarget* notifyWindow);
    ~CMyAdFeed();
    CMyAdFeed(const CMyAdFeed&) = delete;
    CMyAdFeed& operator=(const CMyAdFeed&) = delete;

    // The destination, opened for writing by the owner; it must outlive the transfer.
    void SetSink(std::FILE* sink) { sink_ = sink; }

    // Sets bytes taken to 0 and starts the transfer; false when it cannot start.
    bool Open(const std::string& url, const HttpTimeouts& timeouts = DefaultHttpTimeouts());
    // Stops the transfer (if it still runs) and waits for its thread.
    void Close();

    // The transfer has ended, with or without its last data.
    bool Finished() const { return finished_.load(); }
    // It ended without its last data (network failure, HTTP error, sink not writable).
    bool Failed() const { return failed_.load(); }
    uint32_t BytesTaken() const { return bytesTaken_.load(); }

  private:
    void Run(std::string url, HttpTimeouts timeouts);
    // The two callbacks of the asynchronous transfer.
    bool OnDataAvailable(uint32_t total, uint32_t flags, const char* data);
    void OnProgress(uint32_t progress, uint32_t maximum, uint32_t statusCode,
                    const std::string& statusText);

    static size_t Write(char* data, size_t size, size_t count, void* self);
    static int Transfer(void* self, int64_t, int64_t, int64_t, int64_t);
    static int BeforeRequest(void* self, char* ip, char* local, int remotePort, int localPort);

    MessageTarget* notifyWindow_;
    std::FILE* sink_ = nullptr;
    std::thread worker_;
    std::atomic<uint32_t> bytesTaken_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> failed_{false};
    std::string url_;
    void* curl_ = nullptr;  // CURL* of the running transfer
};

}  // namespace kx
