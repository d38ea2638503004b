#pragma once
// Project-wide constants: the cartridge's USB identity, the maker's servers and the program's
// own version.

#include <cstdint>

namespace kx {

// USB vendor and product of the Kobaltrix cartridge.
inline constexpr uint16_t kCartridgeVendorId = 0x1d50;
inline constexpr uint16_t kCartridgeProductId = 0x6b78;

// The program version compared with the version file's requirements.
inline constexpr uint32_t kProgramVersion = 0x101;
inline constexpr const char* kProgramVersionText = "1.01";

// Version-information server (host[:port]); KOBALTRIX_VERSION_SERVER overrides it.
inline constexpr const char* kDefaultVersionServer = "www.morvanta.com";
inline constexpr const char* kVersionFilePath = "/KobaltrixGBA.txt";
inline constexpr const char* kWebSiteAddress = "http://www.morvanta.com/kobaltrix/";

// The registry key and its values.
inline constexpr const char* kRegistryKeyPath =
    "HKEY_LOCAL_MACHINE\\Software\\Morvanta\\Kobaltrix for GBA";
inline constexpr const char* kValueProgramDir = "Program Dir";
inline constexpr const char* kValueStartPage = "Start Page";
inline constexpr const char* kValueNotifyAboutUpgrades = "NotifyAboutUpgrades";
inline constexpr const char* kValueNotifyAboutFirmware = "NotifyAboutFirmware";

// Files under the program directory.
inline constexpr const char* kPcDatabaseFileName = "PCDatabase.qbc";
inline constexpr const char* kSavedGamesFolder = "SavedGames/";
inline constexpr const char* kDefaultFirmwareFileName = "KobaltrixROM.kxu";

// Name of the single-instance local socket.
inline constexpr const char* kInstanceServerName = "KobaltrixGBA";

}  // namespace kx
