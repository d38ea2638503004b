#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/Settings.h"
#include "cli/Cli.h"
#include "cli/CliCodes.h"
#include "cli/CliProgress.h"
#include "cli/Json.h"
#include "codes/CodeFile.h"
#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "link/FirmwareUpgrade.h"
#include "link/SaveTransfer.h"
#include "link/UsbId.h"
#include "platform/MessageTarget.h"
#include "platform/Win1252.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"

namespace kx {
namespace {

int RunCartVersion(const CliArgs& args) {
    ConfiguredUsbId usb = ConfiguredCartridgeUsbId();
    if (!usb.problem.empty()) {
        std::fprintf(stderr, "kobaltrix-cli: %s; looking for %s\n", usb.problem.c_str(),
                     FormatUsbId(usb.id).c_str());
    }
    DeviceLink& link = TheDeviceLink();
    uint32_t version = GetFirmwareVersion(link);
    bool reached = version != 0xFFFFFFFFu;
    if (args.json) {
        JsonWriter json;
        json.BeginObject().Key("firmwareVersion").Unsigned(version);
        json.Key("usbId").String(FormatUsbId(usb.id));
        json.Key("usbIdSource").String(UsbIdSourceName(usb.source));
        json.EndObject();
        PrintJson(json.Text());
    } else if (reached) {
        std::printf("firmware version 0x%08X\n", version);
    }
    if (!reached) {
        std::fprintf(stderr, "kobaltrix-cli: the cartridge (USB id %s, %s) could not be asked\n",
                     FormatUsbId(usb.id).c_str(), UsbIdSourceName(usb.source).c_str());
        if (link.LastFailure() == LinkFailure::AccessDenied) {
            std::fprintf(stderr, "%s\n", UsbAccessDeniedText(usb.id).c_str());
        }
    }
    return reached ? kExitOk : kExitFailed;
}

// The cartridge list's figures as the main window's statistics show them.
void WriteCartFigures(JsonWriter& json) {
    json.Key("cartridgeGameCount").Unsigned(CartridgeGameCount.load());
    json.Key("cartridgeCheatCount").Unsigned(CartridgeCheatCount.load());
    json.Key("codeSpaceUsage").Number(CartridgeCodeSpaceUsage.load());
}

void PrintCartFigures() {
    std::printf("%u games, %u cheats on the cartridge", CartridgeGameCount.load(),
                CartridgeCheatCount.load());
    int32_t usage = CartridgeCodeSpaceUsage.load();
    if (usage >= 0) {
        std::printf(", code space %3.2f%% used",
                    static_cast<double>(usage) * 100.0 / kCartridgeCodeAreaBytes);
    }
    std::printf("\n");
}

// The command-line companion runs each worker on its own thread and waits for its completion,
// as a window would.
bool AwaitCompletion(MessageQueue& notify, uint32_t message, std::thread& worker) {
    bool done = notify.WaitFor(message, std::chrono::hours(1)).has_value();
    worker.join();
    return done;
}

struct CartList {
    explicit CartList(const CliArgs& args)
        : progress(CliProgress::StyleFor(args.quiet), "cheats") {}

    CliProgress progress;
    CodeLibrary library;
    int32_t listRead = 0;
    int32_t linkStatus = -1;
    bool written = false;
    MessageQueue notify;

    CodeTransferParams Params() {
        CodeTransferParams params;
        params.notify = &notify;
        params.library = &library;
        params.listRead = &listRead;
        params.linkStatus = &linkStatus;
        params.written = &written;
        params.progress = &progress;
        return params;
    }
};

int ReadCartCodes(const CliArgs& args) {
    if (args.words.size() != 2) {
        return UsageError("usage: cart codes read");
    }
    CartList cart(args);
    std::thread worker = StartCodeListRead(cart.Params());
    AwaitCompletion(cart.notify, WM_WORKER_DONE, worker);
    cart.progress.Finish();
    if (cart.listRead != 1) {
        return kExitFailed;
    }
    if (args.json) {
        JsonWriter json;
        json.BeginObject();
        WriteCodeLibraryJson(json, cart.library);
        WriteCartFigures(json);
        json.EndObject();
        PrintJson(json.Text());
    } else {
        PrintCodeGames(cart.library);
        PrintCartFigures();
    }
    return kExitOk;
}

int WriteCartCodes(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: cart codes write FILE");
    }
    CodeLibrary replacement;
    if (!LoadCodeFile(replacement, args.words[2])) {
        return kExitFailed;
    }
    CartList cart(args);
    std::thread reader = StartCodeListRead(cart.Params());
    AwaitCompletion(cart.notify, WM_WORKER_DONE, reader);
    cart.progress.Finish();
    if (cart.listRead != 1) {
        return kExitFailed;
    }
    cart.library = std::move(replacement);
    std::thread writer = StartCodeListWrite(cart.Params());
    AwaitCompletion(cart.notify, WM_WORKER_DONE, writer);
    cart.progress.Finish();
    if (!cart.written) {
        return kExitFailed;
    }
    if (args.json) {
        JsonWriter json;
        json.BeginObject();
        WriteCartFigures(json);
        json.EndObject();
        PrintJson(json.Text());
    } else {
        PrintCartFigures();
    }
    return kExitOk;
}

int BackUpCartSave(const CliArgs& args) {
    if (args.words.size() != 2) {
        return UsageError("usage: cart save backup");
    }
    LoadProgramSettings();
    SaveStore store;
    store.LoadDirectory(PcSaveStorePattern());
    std::string stored;
    MessageQueue notify;
    SaveBackupParams params;
    params.notify = &notify;
    params.store = &store;
    params.storedPath = &stored;
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    params.progress = &progress;
    std::thread worker = StartSaveBackup(params);
    AwaitCompletion(notify, WM_WORKER_DONE, worker);
    progress.Finish();
    if (stored.empty()) {
        return kExitFailed;
    }
    if (args.json) {
        JsonWriter json;
        json.BeginObject().Key("path").Path(stored).EndObject();
        PrintJson(json.Text());
    } else {
        std::printf("%s\n", stored.c_str());
    }
    return kExitOk;
}

int RestoreCartSave(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: cart save restore FILE");
    }
    LoadProgramSettings();
    // The worker restores an entry of a store; this store holds the one file.
    SaveStore store;
    store.AddSaveFile(args.words[2]);
    if (store.games.empty()) {
        return kExitFailed;  // the reader has shown why
    }
    bool restored = false;
    MessageQueue notify;
    SaveRestoreParams params;
    params.notify = &notify;
    params.gameIndex = 0;
    params.saveIndex = 0;
    params.store = &store;
    params.restored = &restored;
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    params.progress = &progress;
    std::thread worker = StartSaveRestore(params);
    AwaitCompletion(notify, WM_WORKER_DONE, worker);
    progress.Finish();
    return restored ? kExitOk : kExitFailed;
}

int FlashCartFirmware(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: cart firmware flash FILE");
    }
    MessageQueue notify;
    bool programmed = false;
    FirmwareFlashStart start;
    start.notify = &notify;
    start.programmed = &programmed;
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    start.openProgress = [&progress]() -> MessageTarget* { return &progress; };
    std::thread worker;
    if (!ReadAndFlashFirmware(args.words[2], start, worker)) {
        return kExitFailed;
    }
    AwaitCompletion(notify, WM_FIRMWARE_DONE, worker);
    progress.Finish();
    return programmed ? kExitOk : kExitFailed;
}

int RunCartCodes(const CliArgs& args) {
    if (args.words.size() >= 2 && args.words[1] == "read") {
        return ReadCartCodes(args);
    }
    if (args.words.size() >= 2 && args.words[1] == "write") {
        return WriteCartCodes(args);
    }
    return UsageError("usage: cart codes read | cart codes write FILE");
}

int RunCartSave(const CliArgs& args) {
    if (args.words.size() >= 2 && args.words[1] == "backup") {
        return BackUpCartSave(args);
    }
    if (args.words.size() >= 2 && args.words[1] == "restore") {
        return RestoreCartSave(args);
    }
    return UsageError("usage: cart save backup | cart save restore FILE");
}

int RunCartFirmware(const CliArgs& args) {
    if (args.words.size() >= 2 && args.words[1] == "flash") {
        return FlashCartFirmware(args);
    }
    return UsageError("usage: cart firmware flash FILE");
}

}  // namespace

int RunUdevRuleCommand(const CliArgs& args) {
    if (!args.words.empty()) {
        return UsageError("usage: udev-rule");
    }
    ConfiguredUsbId usb = ConfiguredCartridgeUsbId();
    if (!usb.problem.empty()) {
        std::fprintf(stderr, "kobaltrix-cli: %s\n", usb.problem.c_str());
        return kExitFailed;
    }
    std::fputs(UdevRuleFor(usb.id).c_str(), stdout);
    return kExitOk;
}

int RunCartCommand(const CliArgs& args) {
    if (args.words.size() == 1 && args.words[0] == "version") {
        return RunCartVersion(args);
    }
    if (args.words.empty()) {
        return UsageError("'cart' needs a command");
    }
    if (args.words[0] == "codes") {
        return RunCartCodes(args);
    }
    if (args.words[0] == "save") {
        return RunCartSave(args);
    }
    if (args.words[0] == "firmware") {
        return RunCartFirmware(args);
    }
    return UsageError("unknown 'cart' command '" + args.words[0] + "'");
}

}  // namespace kx
