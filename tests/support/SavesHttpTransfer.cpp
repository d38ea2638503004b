/*
 * Gives the saves view a download transfer that works over real HTTP. Start opens
 * "<destination>.part" at once and hands it to a worker thread, which streams the URL into it and
 * posts progress messages to the target. Only a complete, renamed file ends with a final progress
 * report and WM_DOWNLOAD_LAST_DATA. Cancel, also run by the destructor, sets a flag the read loop
 * checks and then joins the thread.
 */
#include "tests/support/SavesHttpTransfer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "online/HttpStream.h"

namespace kx::test {
namespace {

class SavesHttpTransfer : public DownloadTransfer {
  public:
    ~SavesHttpTransfer() override { Cancel(); }

    bool Start(const std::string& url, const std::string& destination,
               std::shared_ptr<MessageTarget> target) override {
        std::string part = destination + ".part";
        // The part file is opened before the thread starts, so a folder that cannot be written
        // fails Start at once.
        std::FILE* file = std::fopen(part.c_str(), "wb");
        if (file == nullptr) {
            return false;
        }
        // The thread holds copies of the strings and of the target's shared_ptr, so they stay
        // alive until it ends. The thread itself closes file.
        worker_ = std::thread([this, url, destination, part, file, target] {
            bool complete = Fetch(url, file, target);
            std::fclose(file);
            // A fetch counts only if it is complete and the rename succeeds. Otherwise, including
            // after a cancel, the part file is deleted and no final message is posted.
            if (complete && std::rename(part.c_str(), destination.c_str()) == 0) {
                Report(*target, 1, 1, 6, url);
                target->Post(WindowMessage{WM_DOWNLOAD_LAST_DATA, 0, 0, {}});
            } else {
                ::unlink(part.c_str());
            }
        });
        return true;
    }

    void Cancel() override {
        cancel_ = true;
        if (worker_.joinable()) {
            worker_.join();
        }
    }

  private:
    static void Report(MessageTarget& target, uint32_t progress, uint32_t maximum, uint32_t status,
                       const std::string& text) {
        target.Post(WindowMessage{WM_DOWNLOAD_PROGRESS, 0, 0,
                                  DownloadProgress{progress, maximum, status, text}});
    }

    bool Fetch(const std::string& url, std::FILE* file,
               const std::shared_ptr<MessageTarget>& target) {
        Report(*target, 0, 0, 2, url);
        HttpStream stream;
        if (!stream.Open(url)) {
            return false;
        }
        // A negative content length becomes a maximum of 0.
        uint32_t total = static_cast<uint32_t>(std::max<int64_t>(stream.ContentLength(), 0));
        char buffer[4096];
        uint32_t done = 0;
        // cancel_ is checked only between reads, so Cancel waits for a blocking read to return.
        while (!cancel_) {
            size_t got = stream.Read(buffer, sizeof buffer);
            if (got == 0) {
                break;
            }
            if (std::fwrite(buffer, 1, got, file) != got) {
                return false;
            }
            done += static_cast<uint32_t>(got);
            Report(*target, done, total, 5, url);
        }
        // A loop ended by a cancel or a failed stream counts as incomplete, even when bytes
        // arrived.
        return !cancel_ && !stream.Failed();
    }

    std::thread worker_;
    std::atomic<bool> cancel_{false};
};

}  // namespace

DownloadTransferFactory SavesHttpTransferFactory() {
    // Each call of the factory makes a new transfer with its own thread and flag.
    return [] { return std::make_unique<SavesHttpTransfer>(); };
}

}  // namespace kx::test
