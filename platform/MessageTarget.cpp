/*
 * Implements a thread-safe message queue. Post appends each message both to the pending deque and
 * to a permanent history under one mutex, then wakes any waiters. WaitFor and Take remove messages
 * from pending only, so History still returns every message ever posted.
 */
#include "platform/MessageTarget.h"

#include <algorithm>

namespace kx {

void MessageQueue::Post(WindowMessage message) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        history_.push_back(message);
        pending_.push_back(std::move(message));
    }
    // The notification goes out after the lock is released, and it wakes every waiter because each
    // may be waiting for a different id.
    posted_.notify_all();
}

std::optional<WindowMessage> MessageQueue::WaitFor(uint32_t id, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    auto match = [&] {
        return std::find_if(pending_.begin(), pending_.end(),
                            [&](const WindowMessage& m) { return m.id == id; });
    };
    // The predicate is rechecked after spurious wakeups, and nullopt comes back only if there is
    // still no match at the timeout. Messages with other ids stay pending in their order.
    if (!posted_.wait_for(guard, timeout, [&] { return match() != pending_.end(); })) {
        return std::nullopt;
    }
    // The search runs again because the predicate's iterator is not kept; the lock is still held,
    // so the result cannot change.
    auto it = match();
    WindowMessage found = std::move(*it);
    pending_.erase(it);
    return found;
}

std::optional<WindowMessage> MessageQueue::Take(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!posted_.wait_for(guard, timeout, [&] { return !pending_.empty(); })) {
        return std::nullopt;
    }
    WindowMessage found = std::move(pending_.front());
    pending_.pop_front();
    return found;
}

std::vector<WindowMessage> MessageQueue::History() const {
    std::lock_guard<std::mutex> guard(lock_);
    // The history is returned as a copy taken under the lock, so a caller never reads it while
    // Post appends.
    return history_;
}

size_t MessageQueue::PendingCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pending_.size();
}

}  // namespace kx
