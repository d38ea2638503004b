/*
 * Drives one libcurl transfer through a multi handle so that the reader pulls data instead of
 * libcurl pushing it. Open adds the easy handle and pumps until the final answer's headers or the
 * first body bytes arrive. Read, Skip, ReadLine and AtEnd call Pump only when nothing unread is
 * left. OnData appends the body to buffer_, whose unread part starts at readPos_, and pauses the
 * transfer once a mebibyte is waiting; Pump resumes it after the reader has drained it. Close
 * frees both handles and resets the buffer and the transfer flags, while failed_ and bytesRead_
 * are reset only by Open.
 */
#include "online/HttpStream.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kx {
namespace {

// Buffered data beyond this pauses the transfer until the reader catches up, so memory stays
// bounded whatever the server sends.
constexpr size_t kMaxBuffered = 1 << 20;

// Casts the opaque handles, which the header keeps as void*, back to libcurl's types.
CURL* E(void* handle) {
    return static_cast<CURL*>(handle);
}
CURLM* M(void* handle) {
    return static_cast<CURLM*>(handle);
}

// Loopback always bypasses the proxy. The first non-empty value of no_proxy and NO_PROXY is
// appended, so the lower-case one wins when both are set.
std::string NoProxyList() {
    std::string list = "127.0.0.1,localhost,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            list += ",";
            list += value;
            break;
        }
    }
    return list;
}

// Called by libcurl while a transfer waits or moves (at least once a second); a non-zero
// answer ends it as aborted: the program closing, or the search on this thread cancelled.
int AbortWhenClosing(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return TransferShouldStop() ? 1 : 0;
}

}  // namespace

void ConfigureHttpHandle(void* curlEasyHandle, const HttpTimeouts& timeouts) {
    CURL* handle = static_cast<CURL*>(curlEasyHandle);
    // Computed once per process, so a change to the environment after the first transfer is not
    // seen.
    static const std::string noProxy = NoProxyList();
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kHttpAgent);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    // Makes a status of 400 or above end the transfer as an error instead of delivering the error
    // body.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its time-outs, which matters when transfers run on
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Redirects, up to ten of them, may also lead only to http or https.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.sendMs));
    // A transfer that receives nothing for the receive time-out is abandoned.
    long stallSeconds = static_cast<long>((timeouts.dataReceiveMs + 999) / 1000);
    // Worked: 30000 ms gives 30 s, 1500 ms rounds up to 2 s, and 0 gives 0, which the max lifts to
    // 1 s.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, stallSeconds));
    // Progress calls are off by default; without this, AbortWhenClosing would never run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenClosing);
}

HttpStream::HttpStream() {
    InitHttp();
}

HttpStream::~HttpStream() {
    Close();
}

size_t HttpStream::OnData(char* data, size_t size, size_t count, void* self) {
    auto* stream = static_cast<HttpStream*>(self);
    size_t bytes = size * count;
    // Checked before appending. A chunk that arrives while a mebibyte or more is unread is
    // refused, and libcurl delivers it again after Pump resumes. So the unread part exceeds the
    // cap by at most one chunk.
    if (stream->buffer_.size() - stream->readPos_ >= kMaxBuffered) {
        stream->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Drops the consumed prefix once it is at least half the buffer, so the erase is rare and the
    // buffer does not keep growing. For example, 600 KiB held with 400 KiB read leaves 200 KiB and
    // readPos_ at 0.
    if (stream->readPos_ > 0 && stream->readPos_ >= stream->buffer_.size() / 2) {
        stream->buffer_.erase(0, stream->readPos_);
        stream->readPos_ = 0;
    }
    stream->buffer_.append(data, bytes);
    return bytes;
}

size_t HttpStream::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* stream = static_cast<HttpStream*>(self);
    size_t bytes = size * count;
    // Each status line starts a new header block, including those of redirects and interim 1xx
    // answers, so the earlier block's verdict is cleared.
    if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        stream->headersDone_ = false;
    } else if (bytes <= 2 && (bytes == 0 || data[0] == '\r' || data[0] == '\n')) {
        long code = 0;
        curl_easy_getinfo(E(stream->easy_), CURLINFO_RESPONSE_CODE, &code);
        // Interim and redirect answers are followed; only the final one opens the stream.
        stream->headersDone_ = code >= 200 && (code < 300 || code >= 400);
    }
    return bytes;
}

bool HttpStream::Open(const std::string& url, const HttpTimeouts& timeouts) {
    // Releases any earlier transfer first, so one object can be reopened.
    Close();
    failed_ = false;
    bytesRead_ = 0;
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (easy_ == nullptr || multi_ == nullptr) {
        Close();
        return false;
    }
    ConfigureHttpHandle(easy_, timeouts);
    curl_easy_setopt(E(easy_), CURLOPT_URL, url.c_str());
    curl_easy_setopt(E(easy_), CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(E(easy_), CURLOPT_WRITEFUNCTION, &HttpStream::OnData);
    curl_easy_setopt(E(easy_), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(E(easy_), CURLOPT_HEADERFUNCTION, &HttpStream::OnHeader);
    curl_easy_setopt(E(easy_), CURLOPT_HEADERDATA, this);
    curl_multi_add_handle(M(multi_), E(easy_));
    // Stops as soon as the final headers end, body bytes arrive or the transfer finishes. A 301
    // that is followed to a 200 keeps looping through the redirect's block.
    while (!headersDone_ && buffer_.empty() && !done_) {
        Pump();
    }
    // A failure that still left body bytes does not refuse the open; the reader sees it later
    // through Failed().
    if (done_ && result_ != CURLE_OK && buffer_.empty()) {
        Close();
        return false;
    }
    long code = 0;
    curl_easy_getinfo(E(easy_), CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400) {
        Close();
        return false;
    }
    return true;
}

bool HttpStream::Pump() {
    if (done_) {
        return false;
    }
    if (TransferShouldStop()) {
        // Without waiting for libcurl's next progress call.
        done_ = true;
        failed_ = true;
        result_ = CURLE_ABORTED_BY_CALLBACK;
        return false;
    }
    // Resumes only once the reader has taken the unread part below the cap. CURLPAUSE_CONT makes
    // libcurl deliver again the chunk that OnData refused.
    if (paused_ && buffer_.size() - readPos_ < kMaxBuffered) {
        paused_ = false;
        curl_easy_pause(E(easy_), CURLPAUSE_CONT);
    }
    size_t before = buffer_.size() - readPos_;
    int running = 0;
    curl_multi_perform(M(multi_), &running);
    int left = 0;
    // Drains every queued message; with a single easy handle, only its CURLMSG_DONE matters.
    while (CURLMsg* message = curl_multi_info_read(M(multi_), &left)) {
        if (message->msg == CURLMSG_DONE) {
            done_ = true;
            result_ = message->data.result;
        }
    }
    if (done_) {
        if (result_ != CURLE_OK) {
            failed_ = true;
        }
        return false;
    }
    // Wait for the socket only when this round brought nothing to read.
    if (!paused_ && buffer_.size() - readPos_ == before) {
        // Waits at most 100 ms, so a stop request is seen by the next Pump within that time.
        curl_multi_poll(M(multi_), nullptr, 0, 100, nullptr);
    }
    return true;
}

size_t HttpStream::Read(void* out, size_t size) {
    auto* target = static_cast<char*>(out);
    size_t copied = 0;
    while (copied < size) {
        size_t available = buffer_.size() - readPos_;
        if (available == 0) {
            // Pump answers false when the transfer has finished, even if that last round appended
            // data, so the buffer is checked again before giving up.
            if (easy_ == nullptr || !Pump()) {
                if (buffer_.size() == readPos_) {
                    break;
                }
            }
            continue;
        }
        size_t take = std::min(available, size - copied);
        std::memcpy(target + copied, buffer_.data() + readPos_, take);
        readPos_ += take;
        copied += take;
    }
    bytesRead_ += copied;
    return copied;
}

bool HttpStream::Skip(size_t size) {
    while (size > 0) {
        size_t available = buffer_.size() - readPos_;
        if (available == 0) {
            if (easy_ == nullptr || !Pump()) {
                if (buffer_.size() == readPos_) {
                    return false;
                }
            }
            continue;
        }
        size_t take = std::min(available, size);
        readPos_ += take;
        bytesRead_ += take;
        size -= take;
    }
    return true;
}

bool HttpStream::ReadLine(std::string& line, size_t maxBytes) {
    line.clear();
    bool any = false;
    while (true) {
        size_t available = buffer_.size() - readPos_;
        if (available == 0) {
            if (easy_ == nullptr || !Pump()) {
                if (buffer_.size() == readPos_) {
                    // A last line without a line feed still counts unless the transfer failed. For
                    // the body "ab\ncd", the calls give "ab", then "cd", then false.
                    return any && !failed_;
                }
            }
            continue;
        }
        any = true;
        const char* start = buffer_.data() + readPos_;
        const void* feed = std::memchr(start, '\n', available);
        size_t take =
            feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) : available;
        // The limit counts only the line's own bytes, not the line feed. A carriage return before
        // the feed stays in the line.
        if (line.size() + take > maxBytes) {
            failed_ = true;
            return false;
        }
        line.append(start, take);
        readPos_ += take;
        bytesRead_ += take;
        if (feed) {
            ++readPos_;
            ++bytesRead_;
            return true;
        }
    }
}

bool HttpStream::AtEnd() {
    // Also true when the transfer failed with nothing left to read, so callers use Failed() to
    // tell a complete body from a broken one.
    while (buffer_.size() == readPos_) {
        if (easy_ == nullptr || !Pump()) {
            return buffer_.size() == readPos_;
        }
    }
    return false;
}

int64_t HttpStream::ContentLength() const {
    if (easy_ == nullptr) {
        return -1;
    }
    curl_off_t length = -1;
    // libcurl leaves -1 when the server announced no length.
    curl_easy_getinfo(E(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

// Leaves failed_ and bytesRead_ as they were, so they can be read after the stream is closed; Open
// resets them.
void HttpStream::Close() {
    if (multi_ != nullptr && easy_ != nullptr) {
        curl_multi_remove_handle(M(multi_), E(easy_));
    }
    if (easy_ != nullptr) {
        curl_easy_cleanup(E(easy_));
    }
    if (multi_ != nullptr) {
        curl_multi_cleanup(M(multi_));
    }
    easy_ = nullptr;
    multi_ = nullptr;
    buffer_.clear();
    readPos_ = 0;
    done_ = false;
    paused_ = false;
    headersDone_ = false;
    result_ = 0;
}

}  // namespace kx
