#pragma once
// One URL fetched into one local file by the download stream. The bytes go to
// "<destination>.part", which takes the destination's name only once the last data is in, and
// never replaces a file that took that name meanwhile (it takes the next free name instead); a
// cancelled or failed download leaves nothing behind.

#include <cstdio>
#include <memory>
#include <string>

#include "online/MyAdFeed.h"
#include "platform/MessageTarget.h"

namespace kx {

class FileDownload {
  public:
    // window receives the stream's 0x8104 and 0x8105; it must outlive this object.
    explicit FileDownload(MessageTarget* window);
    ~FileDownload();
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // Opens the partial file for writing and starts the stream; false when it cannot be opened.
    bool Start(const std::string& url, const std::string& destination);
    // After 0x8104: stops the stream, closes the file and gives it its name. False when the file
    // could not be completed (it is then removed).
    bool Finish();
    // Stops the stream and removes the partial file.
    void Cancel();

    bool Running() const { return target_ != nullptr; }
    // The stream ended without its last data; nothing more will come.
    bool Failed() const { return feed_ && feed_->Failed(); }
    // The planned name, or after Finish the name the file was given.
    const std::string& Destination() const { return destination_; }

  private:
    bool CloseTarget(bool keep);

    MessageTarget* window_;
    std::string destination_;
    std::FILE* target_ = nullptr;
    std::unique_ptr<CMyAdFeed> feed_;
};

}  // namespace kx
