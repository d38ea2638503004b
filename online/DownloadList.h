#pragma once
// Fetching a list of files one after the other: the non-window half of the download dialog.
// The dialog (or RunDownloadList without a window) feeds it the stream's messages; it keeps the
// status text, the title and the current file, and writes each file to "<destination>.part",
// renamed to the destination only once the file is complete.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/FileDownload.h"
#include "online/MyAdFeed.h"
#include "platform/MessageTarget.h"

namespace kx {

// The status text for a progress record: "%d%% complete -" and the line of its status code;
// empty for a status code without a line.
std::string DownloadStatusText(const DownloadProgress& record);

class DownloadList {
  public:
    // window receives the stream's 0x8104 and 0x8105.
    explicit DownloadList(MessageTarget* window);
    ~DownloadList();
    DownloadList(const DownloadList&) = delete;
    DownloadList& operator=(const DownloadList&) = delete;

    std::vector<std::string> urls;
    std::vector<std::string> destinations;
    std::string statusText;

    // The opening of the dialog: false when it is to end with Cancel at once (lists empty or of
    // different lengths, no connection); otherwise file 0 is started.
    bool Start();
    // 0x8105.
    void OnProgress(const DownloadProgress& record);
    // 0x8104: the current file is complete. True when it was the last one (the dialog then
    // reads "Done" and ends with OK a second later).
    bool OnLastData();
    // Stops the transfer and removes the partial file.
    void Cancel();

    // "Downloading file %d / %d".
    std::string Title() const;
    size_t CurrentIndex() const { return current_; }
    bool Downloading() const { return downloading_; }
    // The running transfer ended without its last data; the dialog waits for Cancel.
    bool TransferFailed() const { return file_.Failed(); }
    uint32_t Progress() const { return progress_; }
    uint32_t Maximum() const { return maximum_; }

  private:
    void StartFile(size_t index);

    size_t current_ = 0;
    bool downloading_ = false;
    FileDownload file_;
    uint32_t progress_ = 0;
    uint32_t maximum_ = 0;
};

// Runs a download list to its end without a window: IDOK when every file is in, IDCANCEL
// otherwise (a failed transfer or an unwritable file counts as the user's Cancel). onChange, if
// given, sees the title and the status text after every change; onProgress the status text and
// the figures of the dialog's bar after every progress record. finishedPaths, if given, receives
// the names the files were given (a planned name taken meanwhile is never replaced).
int RunDownloadList(
    const std::vector<std::string>& urls, const std::vector<std::string>& destinations,
    const std::string& statusText,
    const std::function<void(const std::string& title, const std::string& status)>& onChange = {},
    const std::function<void(const std::string& status, uint32_t done, uint32_t total)>&
        onProgress = {},
    std::vector<std::string>* finishedPaths = nullptr);

}  // namespace kx
