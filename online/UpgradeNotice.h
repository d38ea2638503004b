#pragma once
// Asking the user whether to download an upgrade, at most once per offered version when the
// user ticks "Don't ask me again".

#include <cstdint>
#include <string>

namespace kx {

inline constexpr int kNewVersionDialog = 317;
inline constexpr int kNewFirmwareDialog = 400;

// valueName: "NotifyAboutUpgrades" or "NotifyAboutFirmware"; dialogId: 317 or 400. Returns
// whether the user answered Yes. The question is asked only when offeredVersion is above the
// version stored in the settings; afterwards the stored value becomes the offered version if
// the box was ticked, else 0.
bool UpgradeNotice(const std::string& valueName, int dialogId, uint32_t offeredVersion);

}  // namespace kx
