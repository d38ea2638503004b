#include <cstdio>

#include "cli/Cli.h"
#include "cli/Json.h"
#include "link/DeviceLink.h"
#include "res/Strings.h"

namespace kx {
namespace {

int RunCartVersion(const CliArgs& args) {
    DeviceLink& link = TheDeviceLink();
    uint32_t version = GetFirmwareVersion(link);
    bool reached = version != 0xFFFFFFFFu;
    if (args.json) {
        JsonWriter json;
        json.BeginObject().Key("firmwareVersion").Unsigned(version).EndObject();
        PrintJson(json.Text());
    } else if (reached) {
        std::printf("firmware version 0x%08X\n", version);
    }
    if (!reached) {
        std::fprintf(stderr, "kobaltrix-cli: the cartridge could not be asked\n");
        if (link.LastFailure() == LinkFailure::AccessDenied) {
            std::fprintf(stderr, "%s\n", NamedString("UsbAccessDenied").c_str());
        }
    }
    return reached ? kExitOk : kExitFailed;
}

}  // namespace

int RunCartCommand(const CliArgs& args) {
    if (args.words.size() == 1 && args.words[0] == "version") {
        return RunCartVersion(args);
    }
    if (args.words.empty()) {
        return UsageError("'cart' needs a command");
    }
    if (args.words[0] == "codes" || args.words[0] == "save" || args.words[0] == "firmware") {
        return UsageError("'cart " + args.words[0] + "' is not available yet");
    }
    return UsageError("unknown 'cart' command '" + args.words[0] + "'");
}

}  // namespace kx
