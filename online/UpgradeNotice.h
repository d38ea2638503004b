#pragma once
// Asking the user whether to download an upgrade, at most once per offered version when the
// user ticks "Don't ask me again".

#include <cstdint>
#include <string>

#include "res/StringIds.h"

namespace kx {

inline constexpr int kNewVersionDialog = Str::NewVersionAvailable;
inline constexpr int kNewFirmwareDialog = Str::NewFirmwareAvailable;

// valueName: "NotifyAboutUpgrades" or "NotifyAboutFirmware"; dialogId: one of the two above.
// Returns whether the user answered Yes. The question is asked only when offeredVersion is above
// the version stored in the settings; afterwards the stored value becomes the offered version if
// the box was ticked, else 0.
bool UpgradeNotice(const std::string& valueName, int dialogId, uint32_t offeredVersion);

}  // namespace kx
