/*
 * Holds the process-wide Interaction pointer atomically and supplies the default polling wait.
 */
#include "platform/Interaction.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kx {
namespace {
std::atomic<Interaction*> g_interaction{nullptr};
}

// The default only sleeps between checks. done is tested before the deadline, so a condition that
// is already true returns true even when maxMs is 0.
bool Interaction::WaitWhileResponsive(const std::function<bool()>& done, int maxMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Interaction* CurrentInteraction() {
    return g_interaction.load();
}

// The replaced pointer is returned so that a test can put it back.
Interaction* SetInteraction(Interaction* interaction) {
    return g_interaction.exchange(interaction);
}

}  // namespace kx
