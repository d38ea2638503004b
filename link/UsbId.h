#pragma once
// The USB id (vendor:product) the cartridge search looks for. Cartridges built by others, or
// later batches, may carry another id; it is set without rebuilding, by the environment
// (KOBALTRIX_USB_ID=vvvv:pppp) or the settings value "USB Id", else the built-in id holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

struct UsbId {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool operator==(const UsbId&) const = default;
};

enum class UsbIdSource { BuiltIn, Settings, Environment };

struct ConfiguredUsbId {
    UsbId id;
    UsbIdSource source = UsbIdSource::BuiltIn;
    // Set when a value was given but could not be used (it is then passed over).
    std::string problem;
};

inline constexpr const char* kUsbIdVariable = "KOBALTRIX_USB_ID";
inline constexpr const char* kValueUsbId = "USB Id";
// Where the rule for the configured id is installed by hand.
inline constexpr const char* kUdevRulePath = "/etc/udev/rules.d/70-kobaltrix.rules";

// "vvvv:pppp": 1 to 4 hexadecimal digits on each side, either case; nothing else.
std::optional<UsbId> ParseUsbId(std::string_view text);
// Four lower-case hexadecimal digits each, as lsusb and udev write them.
std::string FormatUsbId(const UsbId& id);
UsbId BuiltInUsbId();
// The environment over the settings over the built-in id. A malformed value is passed over
// (with `problem` saying so) for the next source. Read afresh on every call.
ConfiguredUsbId ConfiguredCartridgeUsbId();
std::string UsbIdSourceName(UsbIdSource source);  // "built-in", "settings", "environment"

// The udev rule that lets the user at the seat open a device of this id.
std::string UdevRuleFor(const UsbId& id);
// What to tell a user who may not open the cartridge: the id, where the rule goes, and the
// commands that put it there and apply it.
std::string UsbAccessDeniedText(const UsbId& id);

}  // namespace kx
