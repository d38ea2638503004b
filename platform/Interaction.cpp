#include "platform/Interaction.h"

#include <atomic>

namespace kx {
namespace {
std::atomic<Interaction*> g_interaction{nullptr};
}

Interaction* CurrentInteraction() {
    return g_interaction.load();
}

Interaction* SetInteraction(Interaction* interaction) {
    return g_interaction.exchange(interaction);
}

}  // namespace kx
