/*
 * Drives a list of downloads one file at a time. Start opens file 0, and the stream's messages
 * reach OnProgress and OnLastData. OnLastData finishes each file and starts the next, with
 * current_ and downloading_ tracking where the list stands. RunDownloadList is the loop without a
 * window: it pumps a MessageQueue into these methods and turns the outcome into IDOK or IDCANCEL.
 */
#include "online/DownloadList.h"

#include <cstdio>

#include "online/Internet.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"

namespace kx {

std::string DownloadStatusText(const DownloadProgress& record) {
    // Below a maximum of 100, maximum / 100 would be 0, so the percent is 0. Otherwise the
    // division is integer: 5000 of 20000 gives 5000 / 200 = 25, and 75 of 150 gives 75 / 1 = 75.
    int percent =
        record.maximum < 100 ? 0 : static_cast<int>(record.progress / (record.maximum / 100));
    std::string text = FormatText(NamedString("PercentComplete").c_str(), percent);
    const char* line = nullptr;
    // Each known code picks a string name that is formatted with the status text. SendingRequest
    // takes no text. Any other code yields an empty string, percent included.
    switch (record.statusCode) {
        case BINDSTATUS_FINDINGRESOURCE:
            line = "FindingResource";
            break;
        case BINDSTATUS_CONNECTING:
            line = "ConnectingTo";
            break;
        case BINDSTATUS_DOWNLOADINGDATA:
            line = "DownloadingFrom";
            break;
        case BINDSTATUS_ENDDOWNLOADDATA:
            line = "FinishedDownloading";
            break;
        case BINDSTATUS_SENDINGREQUEST:
            return text + NamedString("SendingRequest");
        default:
            return std::string();
    }
    return text + FormatText(NamedString(line).c_str(), record.statusText.c_str());
}

DownloadList::DownloadList(MessageTarget* window) : file_(window) {}

DownloadList::~DownloadList() {
    Cancel();
}

bool DownloadList::Start() {
    // Each URL needs exactly one destination, since both are indexed by current_.
    if (urls.empty() || urls.size() != destinations.size()) {
        return false;
    }
    if (!InternetAutodial() || !InternetConnected()) {
        return false;
    }
    // Start returns true even if file 0 cannot be opened; the caller then finds Downloading()
    // false.
    current_ = 0;
    StartFile(0);
    return true;
}

void DownloadList::StartFile(size_t index) {
    // While a transfer runs, nothing is started. On failure the message is shown and downloading_
    // stays false.
    if (!downloading_) {
        const std::string& destination = destinations[index];
        if (!file_.Start(urls[index], destination)) {
            ShowMessage(FormatText(NamedString("CantOpenFile").c_str(), destination.c_str()));
        } else {
            downloading_ = true;
            progress_ = 0;
            maximum_ = 0;
        }
    }
}

std::string DownloadList::Title() const {
    // current_ is zero-based, so the second of three URLs gives the figures 2 and 3.
    return FormatText(NamedString("DownloadingFile").c_str(), static_cast<int>(current_ + 1),
                      static_cast<int>(urls.size()));
}

void DownloadList::OnProgress(const DownloadProgress& record) {
    maximum_ = record.maximum;
    progress_ = record.progress;
    statusText = DownloadStatusText(record);
}

bool DownloadList::OnLastData() {
    if (!downloading_) {
        return false;
    }
    // downloading_ is cleared whether or not Finish succeeded, so the loop in RunDownloadList ends
    // on a failure.
    bool complete = file_.Finish();
    downloading_ = false;
    if (complete) {
        destinations[current_] = file_.Destination();  // another name if the planned was taken
    }
    if (!complete) {
        // The file could not be given its name: nothing more is fetched.
        ShowMessage(
            FormatText(NamedString("CantOpenFile").c_str(), destinations[current_].c_str()));
        return false;
    }
    statusText = NamedString("DownloadDone");
    ++current_;
    if (current_ < urls.size()) {
        // The result stays false while files remain. If this start fails, Downloading() turns
        // false and the caller cancels.
        StartFile(current_);
        return false;
    }
    return true;
}

void DownloadList::Cancel() {
    file_.Cancel();
    downloading_ = false;
}

int RunDownloadList(
    const std::vector<std::string>& urls, const std::vector<std::string>& destinations,
    const std::string& statusText,
    const std::function<void(const std::string& title, const std::string& status)>& onChange,
    const std::function<void(const std::string& status, uint32_t done, uint32_t total)>& onProgress,
    std::vector<std::string>* finishedPaths) {
    // The queue is the message target the stream posts to. It lives on this stack frame, which
    // outlasts list.
    MessageQueue window;
    DownloadList list(&window);
    list.urls = urls;
    list.destinations = destinations;
    list.statusText = statusText;
    if (!list.Start()) {
        return IDCANCEL;
    }
    auto changed = [&] {
        if (onChange) {
            onChange(list.Title(), list.statusText);
        }
    };
    changed();
    while (true) {
        // This catches both a next file that could not be opened and a Finish that failed.
        if (!list.Downloading()) {
            list.Cancel();  // nothing could be written: nobody is there to press Cancel
            return IDCANCEL;
        }
        auto message = window.Take(std::chrono::milliseconds(200));
        if (!message) {
            // A failed transfer is given up only once the queue is empty, so messages already
            // posted are handled first.
            if (list.TransferFailed() && window.PendingCount() == 0) {
                list.Cancel();
                return IDCANCEL;
            }
            continue;
        }
        if (message->id == WM_DOWNLOAD_PROGRESS) {
            list.OnProgress(std::any_cast<const DownloadProgress&>(message->payload));
            changed();
            if (onProgress) {
                onProgress(list.statusText, list.Progress(), list.Maximum());
            }
        } else if (message->id == WM_DOWNLOAD_LAST_DATA) {
            bool all = list.OnLastData();
            changed();
            if (all) {
                // destinations holds the names the files really got, which may differ from the
                // planned ones.
                if (finishedPaths) {
                    *finishedPaths = list.destinations;
                }
                return IDOK;
            }
        }
    }
}

}  // namespace kx
