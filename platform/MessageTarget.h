#pragma once
// Workers never call a window: they post messages. A message keeps the numeric id of the
// window message it stands for and owns its payload, so nothing leaks when the receiver is gone.

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace kx {

// Worker and application message ids (the application range starts at WM_APP = 0x8000).
enum MessageId : uint32_t {
    WM_ONLINE_SEARCH_DONE = 0x8100,
    WM_ONLINE_SEARCH_PARTIAL = 0x8101,
    WM_PROGRAM_TOO_OLD = 0x8102,
    WM_DOWNLOAD_LAST_DATA = 0x8104,
    WM_DOWNLOAD_PROGRESS = 0x8105,
    WM_WORKER_DONE = 0x8106,
    WM_PROGRESS_POS = 0x8107,
    WM_PROGRESS_TEXT = 0x8108,
    WM_START_SETUP_DOWNLOAD = 0x8109,
    WM_FIRMWARE_DONE = 0x810A,
    WM_UPGRADE_CHECK_DONE = 0x810B,
    WM_FLASH_FIRMWARE = 0x810C,
};

struct WindowMessage {
    uint32_t id = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    std::any payload;  // owned by whoever receives the message (a std::string, a progress record)
};

// Thread-safe receiver of posted messages.
class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    virtual void Post(WindowMessage message) = 0;
};

// A target that keeps every message, for tests and for the command-line companion, which
// runs a worker and waits for its completion.
class MessageQueue : public MessageTarget {
  public:
    void Post(WindowMessage message) override;

    // Removes and returns the first pending message with this id, waiting for it up to timeout.
    std::optional<WindowMessage> WaitFor(uint32_t id, std::chrono::milliseconds timeout);
    // Removes and returns the first pending message of any id.
    std::optional<WindowMessage> Take(std::chrono::milliseconds timeout);
    // Every message posted so far, in order, including those already taken.
    std::vector<WindowMessage> History() const;
    size_t PendingCount() const;

  private:
    mutable std::mutex lock_;
    std::condition_variable posted_;
    std::deque<WindowMessage> pending_;
    std::vector<WindowMessage> history_;
};

}  // namespace kx
