/*
 * Runs one download on a worker thread with a blocking libcurl transfer and reports it as
 * binding-status notifications. Progress messages are posted to the notify window, and the body is
 * written to sink_. Open starts the worker, and Close raises cancel_ and joins it, so at most one
 * worker runs at a time. The transfer callback ends the transfer when cancel_ or the thread's stop
 * conditions are set. bytesTaken_ counts the bytes written so far, and finished_ and failed_
 * report the outcome.
 */
#include "online/MyAdFeed.h"

#include <curl/curl.h>

#include "online/HttpStream.h"

namespace kx {

CMyAdFeed::CMyAdFeed(MessageTarget* notifyWindow) : notifyWindow_(notifyWindow) {
    InitHttp();
}

CMyAdFeed::~CMyAdFeed() {
    Close();
}

bool CMyAdFeed::Open(const std::string& url, const HttpTimeouts& timeouts) {
    Close();
    bytesTaken_ = 0;
    cancel_ = false;
    finished_ = false;
    failed_ = false;
    url_ = url;
    worker_ = std::thread(&CMyAdFeed::Run, this, url, timeouts);
    // Always true: a libcurl failure shows later in failed_ and finished_.
    return true;
}

void CMyAdFeed::Close() {
    // cancel_ stays raised after Close; Open clears it before starting again.
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CMyAdFeed::OnProgress(uint32_t progress, uint32_t maximum, uint32_t statusCode,
                           const std::string& statusText) {
    if (notifyWindow_ != nullptr) {
        notifyWindow_->Post(
            WindowMessage{WM_DOWNLOAD_PROGRESS, 0, 0,
                          DownloadProgress{progress, maximum, statusCode, statusText}});
    }
}

bool CMyAdFeed::OnDataAvailable(uint32_t total, uint32_t flags, const char* data) {
    uint32_t taken = bytesTaken_.load();
    if (total != taken) {
        // Writes only the bytes beyond those already taken. total is the running count, so a call
        // whose total equals bytesTaken_ writes nothing.
        size_t bytes = total - taken;
        if (sink_ == nullptr || std::fwrite(data, 1, bytes, sink_) != bytes) {
            // A missing sink or a short write returns false, which Write turns into 0, so libcurl
            // ends the transfer.
            return false;
        }
        bytesTaken_ = total;
    }
    if ((flags & BSCF_LASTDATANOTIFICATION) != 0) {
        if (sink_ != nullptr && std::fflush(sink_) != 0) {
            return false;
        }
        if (notifyWindow_ != nullptr) {
            notifyWindow_->Post(WindowMessage{WM_DOWNLOAD_LAST_DATA, 0, 0, {}});
        }
    }
    return true;
}

size_t CMyAdFeed::Write(char* data, size_t size, size_t count, void* self) {
    auto* feed = static_cast<CMyAdFeed*>(self);
    size_t bytes = size * count;
    uint32_t total = feed->bytesTaken_.load() + static_cast<uint32_t>(bytes);
    if (!feed->OnDataAvailable(total, 0, data)) {
        return 0;  // ends the transfer as failed
    }
    curl_off_t length = -1;
    curl_easy_getinfo(static_cast<CURL*>(feed->curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // An unknown or zero content length is reported as a maximum of 0.
    feed->OnProgress(total, length > 0 ? static_cast<uint32_t>(length) : 0,
                     BINDSTATUS_DOWNLOADINGDATA, feed->url_);
    return bytes;
}

int CMyAdFeed::Transfer(void* self, int64_t, int64_t, int64_t, int64_t) {
    return static_cast<CMyAdFeed*>(self)->cancel_.load() || TransferShouldStop() ? 1 : 0;
}

// libcurl calls this after connecting and before sending the request; ip is the connected address.
int CMyAdFeed::BeforeRequest(void* self, char* ip, char*, int, int) {
    auto* feed = static_cast<CMyAdFeed*>(self);
    feed->OnProgress(0, 0, BINDSTATUS_CONNECTING, ip != nullptr ? ip : "");
    feed->OnProgress(0, 0, BINDSTATUS_SENDINGREQUEST, "");
    return CURL_PREREQFUNC_OK;
}

void CMyAdFeed::Run(std::string url, HttpTimeouts timeouts) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        failed_ = true;
        finished_ = true;
        return;
    }
    curl_ = curl;
    ConfigureHttpHandle(curl, timeouts);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CMyAdFeed::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CMyAdFeed::Transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &CMyAdFeed::BeforeRequest);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);

    CURLU* parsed = curl_url();
    char* host = nullptr;
    if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        curl_url_get(parsed, CURLUPART_HOST, &host, 0);
    }
    OnProgress(0, 0, BINDSTATUS_FINDINGRESOURCE, host != nullptr ? host : url);
    curl_free(host);
    curl_url_cleanup(parsed);

    CURLcode rc = curl_easy_perform(curl);
    // A cancelled transfer is reported as failed, even if libcurl completed it.
    if (rc == CURLE_OK && !cancel_.load()) {
        uint32_t total = bytesTaken_.load();
        OnProgress(total, total, BINDSTATUS_ENDDOWNLOADDATA, url);
        // This final notification writes nothing, since total equals bytesTaken_. It only flushes
        // the sink and posts WM_DOWNLOAD_LAST_DATA.
        if (!OnDataAvailable(total, BSCF_LASTDATANOTIFICATION, nullptr)) {
            failed_ = true;
        }
    } else {
        failed_ = true;
    }
    // Cleared before the handle is freed. finished_ comes last, after failed_ has its final value.
    curl_ = nullptr;
    curl_easy_cleanup(curl);
    finished_ = true;
}

}  // namespace kx
