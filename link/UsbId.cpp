/*
 * Parses, formats and resolves the USB id the cartridge search uses. ConfiguredCartridgeUsbId
 * tries the environment variable, then the string in the settings file, then the built-in
 * constants. The first source that parses wins. Only the first malformed value it passes over is
 * recorded in problem. The formatting helpers write four lower-case hex digits per half, for
 * messages and for the udev rule.
 */
#include "link/UsbId.h"

#include <cstdio>
#include <cstdlib>

#include "platform/HexDigits.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "res/Constants.h"
#include "res/Strings.h"

namespace kx {
namespace {

std::optional<uint16_t> ParseHexWord(std::string_view text) {
    if (std::optional<uint32_t> value = ParseHexDigits(text, 4)) {
        return static_cast<uint16_t>(*value);
    }
    return std::nullopt;
}

// Returns nothing when the key cannot be opened, or when the value is missing or not a string. An
// empty string is still returned, and ParseUsbId then judges it.
std::optional<std::string> SettingsUsbIdText() {
    auto key = RegistryKey::Open(RegistryFilePath(), kRegistryKeyPath);
    if (!key) {
        return std::nullopt;
    }
    const RegValue* value = key->Query(kValueUsbId);
    if (!value || value->type != RegType::String) {
        return std::nullopt;
    }
    return value->text;
}

}  // namespace

std::optional<UsbId> ParseUsbId(std::string_view text) {
    // The split is at the first colon, so in "12:34:56" the product text is "34:56".
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<uint16_t> vendor = ParseHexWord(text.substr(0, colon));
    std::optional<uint16_t> product = ParseHexWord(text.substr(colon + 1));
    if (!vendor || !product) {
        return std::nullopt;
    }
    return UsbId{*vendor, *product};
}

std::string FormatUsbId(const UsbId& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", id.vendor, id.product);
    return text;
}

UsbId BuiltInUsbId() {
    return UsbId{kCartridgeVendorId, kCartridgeProductId};
}

ConfiguredUsbId ConfiguredCartridgeUsbId() {
    ConfiguredUsbId configured;
    configured.id = BuiltInUsbId();
    // An empty variable counts as unset and records no problem.
    if (const char* variable = std::getenv(kUsbIdVariable); variable && *variable) {
        if (std::optional<UsbId> id = ParseUsbId(variable)) {
            configured.id = *id;
            configured.source = UsbIdSource::Environment;
            return configured;
        }
        // The bad value is noted, but the search goes on to the settings.
        configured.problem = std::string(kUsbIdVariable) + "='" + variable +
                             "' is not a USB id of the form vvvv:pppp";
    }
    if (std::optional<std::string> text = SettingsUsbIdText()) {
        if (std::optional<UsbId> id = ParseUsbId(*text)) {
            configured.id = *id;
            configured.source = UsbIdSource::Settings;
            return configured;
        }
        // When both sources are malformed, the environment's message is kept.
        if (configured.problem.empty()) {
            configured.problem = "the settings value \"" + std::string(kValueUsbId) + "\"='" +
                                 *text + "' is not a USB id of the form vvvv:pppp";
        }
    }
    // Nothing usable was found: the id is still the built-in one, and source keeps its default,
    // BuiltIn.
    return configured;
}

std::string UsbIdSourceName(UsbIdSource source) {
    switch (source) {
        case UsbIdSource::Environment:
            return "environment";
        case UsbIdSource::Settings:
            return "settings";
        case UsbIdSource::BuiltIn:
        // An out-of-range enum value is also named "built-in".
        default:
            return "built-in";
    }
}

std::string UdevRuleFor(const UsbId& id) {
    char vendor[8];
    char product[8];
    // Four hex digits plus the terminator fit the 8-byte buffers.
    std::snprintf(vendor, sizeof vendor, "%04x", id.vendor);
    std::snprintf(product, sizeof product, "%04x", id.product);
    return std::string(
               "# Lets the user logged in at the seat open the Kobaltrix cartridge "
               "(numbered below 73 so that\n"
               "# the uaccess tag is seen by the seat rules that follow).\n") +
           "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" + vendor +
           "\", ATTR{idProduct}==\"" + product + "\", MODE=\"0660\", TAG+=\"uaccess\"\n";
}

std::string UsbAccessDeniedText(const UsbId& id) {
    return FormatText(NamedString("UsbAccessDenied").c_str(), FormatUsbId(id).c_str(),
                      kUdevRulePath, kUdevRulePath);
}

}  // namespace kx
