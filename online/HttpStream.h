#pragma once
// One URL opened for reading over HTTP, pulled by the reader as the data arrives, so a large
// file is parsed while it downloads and never held whole. The stand-in for an internet session
// with one URL opened in it (binary transfer, nothing written to a cache: libcurl keeps none).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "online/Internet.h"

namespace kx {

// Applies the session settings every transfer of the program shares: the agent name, the
// time-outs, the system's proxy settings with loopback always reached directly, and HTTP
// errors (status 400 and above) counted as failures.
void ConfigureHttpHandle(void* curlEasyHandle, const HttpTimeouts& timeouts);

class HttpStream {
  public:
    HttpStream();
    ~HttpStream();
    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    // Opens the URL and waits for the server's answer. False on a network-level failure: no
    // server, refused, timed out, or an HTTP error status.
    bool Open(const std::string& url, const HttpTimeouts& timeouts = DefaultHttpTimeouts());

    // Reads up to size bytes, waiting for them; fewer only at the end of the data or on a
    // failure. 0 means the end (see Failed()).
    size_t Read(void* out, size_t size);
    // Reads exactly size bytes; false when the data ends early or the transfer fails.
    bool ReadExact(void* out, size_t size) {
        if (buffer_.size() - readPos_ >= size) {  // the common case: already here
            std::memcpy(out, buffer_.data() + readPos_, size);
            readPos_ += size;
            bytesRead_ += size;
            return true;
        }
        return Read(out, size) == size;
    }
    // Reads past size bytes without copying them.
    bool Skip(size_t size);
    // Reads one line ending at a line feed (the line feed not included). False at the end of the
    // data with nothing read. A line longer than maxBytes is a failure.
    bool ReadLine(std::string& line, size_t maxBytes);

    // The transfer broke off after Open succeeded (cut connection, time-out, error).
    bool Failed() const { return failed_; }
    // Every byte of the body has been read.
    bool AtEnd();
    // The announced body length, or -1.
    int64_t ContentLength() const;
    uint64_t BytesRead() const { return bytesRead_; }

    void Close();

  private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    // Runs the transfer until more data is buffered or it has finished. False when finished.
    bool Pump();

    void* easy_ = nullptr;   // CURL*
    void* multi_ = nullptr;  // CURLM*
    std::string buffer_;
    size_t readPos_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool paused_ = false;
    bool headersDone_ = false;
    int result_ = 0;
    uint64_t bytesRead_ = 0;
};

}  // namespace kx
