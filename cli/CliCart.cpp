/*
 * Carries out the "cart" command group and the udev-rule command: reading or writing the
 * cartridge's code list, backing up or restoring a game save, flashing firmware and asking the
 * firmware version. Each command first checks its word count, then runs a core worker on a thread
 * of its own through RunWorker, with a CliProgress as the worker's progress target, and waits for
 * it. While a command runs, a CoreMessages object watches the message-box hook, recording whether
 * the core told the user something other than a question. On failure, OutcomeFailed and
 * CartCommandFailed use that record to decide whether to add a line of their own, taking the
 * reason from the outcome's notice, the link's last refused command or failed exchange, or a
 * fallback sentence. Results go out as text lines, or as one JSON object with --json.
 */
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cli/Cli.h"
#include "cli/CliCodes.h"
#include "cli/CliProgress.h"
#include "cli/Json.h"
#include "codes/CodeFile.h"
#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "link/FirmwareFile.h"
#include "link/FirmwareUpgrade.h"
#include "link/SaveTransfer.h"
#include "link/UsbId.h"
#include "link/UsbStatus.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/StringIds.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"

namespace kx {
namespace {

// Watches, while a command runs, whether the core told the user anything but a question. The
// workers stay silent where a window needs no word (a refused command, a fault during a flash),
// yet a script must still learn why a command failed.
class CoreMessages {
  public:
    // Installs a hook that marks any message whose buttons do not form a Yes/No, OK/Cancel or
    // Retry/Cancel question. It then passes the message on to the hook that was in place before,
    // or answers IDOK when there was none. The value SetMessageBoxHook returns is kept as that
    // earlier hook.
    CoreMessages() {
        previous_ = SetMessageBoxHook([this](const std::string& text, unsigned type) {
            // The low four bits of the type select the button set, as in the Windows MessageBox
            // flags. So an MB_OK message (0) counts as telling, while an MB_YESNO question does
            // not.
            unsigned buttons = type & 0xF;
            if (buttons != MB_YESNO && buttons != MB_OKCANCEL && buttons != MB_RETRYCANCEL) {
                told_ = true;
            }
            return previous_ ? previous_(text, type) : static_cast<int>(IDOK);
        });
    }
    // Puts the earlier hook back, so watchers must end in the reverse order of their creation.
    // Copying is refused because the installed hook points at this very object.
    ~CoreMessages() { SetMessageBoxHook(std::move(previous_)); }
    CoreMessages(const CoreMessages&) = delete;
    CoreMessages& operator=(const CoreMessages&) = delete;

    bool Told() const { return told_.load(); }

  private:
    MessageBoxHook previous_;
    // Atomic because the hook runs on the worker's thread, while Told is read on the main thread
    // after the worker is joined.
    std::atomic<bool> told_{false};
};

// What the cartridge was asked to do by a command it refused.
const char* RefusedWhat(uint8_t command) {
    // The raw byte is cast to CartCommand; a value the switch does not list falls to the generic
    // sentence.
    switch (static_cast<CartCommand>(command)) {
        case CartCommand::ReadCodeList:
            return "the cartridge refused to send its code list";
        case CartCommand::WriteCodeList:
            return "the cartridge refused to take a code list";
        case CartCommand::WriteFirmware:
            return "the cartridge did not take the firmware image";
        case CartCommand::GetGameHeader:
            return "the cartridge could not identify a game cartridge (is a game inserted?)";
        case CartCommand::ReadSave:
            return "the cartridge refused to read the game's save";
        case CartCommand::WriteSave:
            return "the cartridge refused to write the game's save";
        default:
            return "the cartridge refused a command";
    }
}

// One line on standard error for a failed command the core said nothing about: what the link
// saw (a refusal, a failed packet) or, failing that, the command's own words.
int CartCommandFailed(const CoreMessages& core, const char* what, const char* otherwise) {
    // The core's message already explains the failure, so no second line is printed here.
    if (core.Told()) {
        return kExitFailed;  // the core's message says why
    }
    const DeviceLink& link = TheDeviceLink();
    std::string why = otherwise;
    // A refused command takes precedence over a failed exchange. The fallback text is used only
    // when the link recorded neither.
    if (uint8_t refused = link.LastRefusedCommand()) {
        why = RefusedWhat(refused);
    } else if (UsbStatus status = link.LastExchangeFailure()) {
        std::string text = UsbStatusText(status);
        // A status with no known text is shown as eight hex digits, so the line still names it.
        why = "the link to the cartridge failed (" +
              (text.empty() ? FormatText("status 0x%08X", status) : text) + ")";
    }
    return CommandFailed(std::string(what) + ": " + why);
}

// Why the cartridge could not be reached, as the link saw it.
const char* LinkFailureText(LinkFailure failure) {
    // None, and any value not listed, end at "it did not answer".
    switch (failure) {
        case LinkFailure::NoCartridge:
            return "no cartridge with that id is connected";
        case LinkFailure::AccessDenied:
            return "this user may not open it";
        case LinkFailure::DeviceError:
            return "it was found but could not be set up";
        case LinkFailure::None:
            break;
    }
    return "it did not answer";
}

int RunCartVersion(const CliArgs& args) {
    // A problem with the configured id is only a warning here, and the command still tries the id
    // it was given. RunUdevRuleCommand, by contrast, fails on the same problem.
    ConfiguredUsbId usb = ConfiguredCartridgeUsbId();
    if (!usb.problem.empty()) {
        std::fprintf(stderr, "kobaltrix-cli: %s; looking for %s\n", Visible(usb.problem).c_str(),
                     FormatUsbId(usb.id).c_str());
    }
    DeviceLink& link = TheDeviceLink();
    uint32_t version = GetFirmwareVersion(link);
    // An all-ones version is what this command treats as no answer from the cartridge.
    bool reached = version != 0xFFFFFFFFu;
    if (reached && !args.json) {
        std::printf("firmware version 0x%08X\n", version);
    }
    if (!reached) {
        // CommandFailed prints the line and records it, so the JSON "error" key below repeats the
        // same reason.
        CommandFailed("the cartridge (USB id " + FormatUsbId(usb.id) + ", " +
                      UsbIdSourceName(usb.source) +
                      ") could not be asked: " + LinkFailureText(link.LastFailure()));
        // When access is denied, the extra text for that USB id follows the failure line.
        if (link.LastFailure() == LinkFailure::AccessDenied) {
            std::fprintf(stderr, "%s\n", UsbAccessDeniedText(usb.id).c_str());
        }
    }
    // The JSON object is printed whether or not the cartridge answered, and the exit code still
    // tells which.
    if (args.json) {
        // Without an answer there is no version to give; the id looked for still helps.
        JsonWriter json;
        json.BeginObject();
        if (reached) {
            json.Key("firmwareVersion").Unsigned(version);
        }
        json.Key("usbId").String(FormatUsbId(usb.id));
        json.Key("usbIdSource").String(UsbIdSourceName(usb.source));
        if (!reached) {
            json.Key("error").Utf8(FailureReason());
        }
        json.EndObject();
        PrintJson(json.Text());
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
    // A negative usage means no figure is known, and the percentage part is then left out. A usage
    // of a quarter of kCartridgeCodeAreaBytes prints "code space 25.00% used".
    int32_t usage = CartridgeCodeSpaceUsage.load();
    if (usage >= 0) {
        std::printf(", code space %3.2f%% used",
                    static_cast<double>(usage) * 100.0 / kCartridgeCodeAreaBytes);
    }
    std::printf("\n");
}

// The command-line companion runs each worker on its own thread and waits for it, as a window
// would; the worker's outcome says how it ended.
template <class Work>
auto RunWorker(Work work) -> decltype(work()) {
    // The outcome type must be default-constructible. The thread is joined before returning, so
    // the references the lambda captures stay valid while it runs.
    decltype(work()) outcome;
    std::thread worker([&outcome, &work] { outcome = work(); });
    worker.join();
    return outcome;
}

// A failure the window tells in a sentence of its own (a flash broken off half-way, a save size
// no game cartridge has) is told here in the same words; any other in the companion's own.
int OutcomeFailed(const CoreMessages& core, const Outcome& outcome, const char* what,
                  const char* otherwise) {
    // Only a failed worker that showed nothing itself but left a notice is told in the notice's
    // words. The notice is Windows-1252, so it is converted to UTF-8 first.
    if (outcome.ending == Ending::Failed && !outcome.told && !outcome.notice.empty()) {
        return CommandFailed(Utf8From1252(outcome.notice));
    }
    return CartCommandFailed(core, what, otherwise);
}

struct CartList {
    // Progress for the code-list workers is counted in cheats.
    explicit CartList(const CliArgs& args)
        : progress(CliProgress::StyleFor(args.quiet), "cheats") {}

    CliProgress progress;
    CodeLibrary library;
    int32_t listRead = 0;
    int32_t linkStatus = -1;
    bool written = false;
    CartListShortfall shortfall;

    // The parameters hold pointers into this object, so it must stay in place (not be moved or
    // copied) while a worker runs with them.
    CodeTransferParams Params() {
        CodeTransferParams params;
        params.library = &library;
        params.listRead = &listRead;
        params.linkStatus = &linkStatus;
        params.written = &written;
        params.shortfall = &shortfall;
        params.progress = &progress;
        return params;
    }
};

int ReadCartCodes(const CliArgs& args) {
    if (args.words.size() != 2) {
        return UsageError("usage: cart codes read");
    }
    CoreMessages core;
    CartList cart(args);
    // Complete marks the bar full only on success; Finish always closes the progress line,
    // whatever the outcome.
    CodeListOutcome outcome = RunWorker([&cart] { return ReadCodeListWorker(cart.Params()); });
    if (outcome.Done()) {
        cart.progress.Complete();
    }
    cart.progress.Finish();
    if (!outcome.Done()) {
        return OutcomeFailed(core, outcome, "the code list was not read", "no list arrived");
    }
    // A list that arrived with a shortfall is still a success; the note goes to standard error as
    // a warning.
    if (cart.shortfall.Any()) {
        std::fprintf(stderr, "kobaltrix-cli: %s\n",
                     Visible(Utf8From1252(ShortfallNote(cart.shortfall))).c_str());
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
    // The file is read before the cartridge is touched, so a bad file fails with no link traffic.
    if (!ReadCodeFileArgument(replacement, args.words[2])) {
        return kExitFailed;
    }
    CoreMessages core;
    CartList cart(args);
    // The write goes ahead only after the cartridge's current list has been read. The library that
    // read filled is then replaced wholesale by the file's.
    CodeListOutcome read = RunWorker([&cart] { return ReadCodeListWorker(cart.Params()); });
    if (read.Done()) {
        cart.progress.Complete();
    }
    cart.progress.Finish();
    if (!read.Done()) {
        return OutcomeFailed(core, read, "the code list was not written",
                             "the cartridge's list could not be read first");
    }
    cart.library = std::move(replacement);
    CodeListOutcome written = RunWorker([&cart] { return WriteCodeListWorker(cart.Params()); });
    if (written.Done()) {
        cart.progress.Complete();
    }
    cart.progress.Finish();
    if (!written.Done()) {
        // When neither the core nor the link gave a reason, the fallback assumes the worker's
        // question was answered No.
        return OutcomeFailed(core, written, "the code list was not written",
                             "the question was answered No");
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
    // The settings are needed because PcSaveStorePattern names the configured store, in which the
    // worker keeps the backup.
    if (!LoadProgramSettings()) {
        return kExitFailed;
    }
    SaveStore store;
    store.LoadDirectory(PcSaveStorePattern());
    CoreMessages core;
    SaveBackupParams params;
    params.store = &store;
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    params.progress = &progress;
    SaveBackupOutcome outcome = RunWorker([&params] { return SaveBackupWorker(params); });
    if (outcome.Done()) {
        progress.Complete();
    }
    progress.Finish();
    if (!outcome.Done()) {
        return OutcomeFailed(core, outcome, "no save was backed up", "nothing was stored");
    }
    // Prints the path of the stored save, as a line or as {"path": ...}.
    return PrintStoredPath(outcome.path, args.json);
}

// What a restore ended with, for the lines (or the JSON object) it prints.
void PrintRestore(const std::string& kept, bool backupFirst, RestoreCheck check, bool json) {
    if (json) {
        JsonWriter out;
        out.BeginObject().Key("keptBackup");
        // keptBackup is always present in the JSON object, as null when no backup was kept.
        // verified appears only when the read-back matched.
        if (kept.empty()) {
            out.Null();
        } else {
            out.Path(kept);
        }
        if (check == RestoreCheck::Matched) {
            out.Key("verified").Bool(true);
        }
        out.EndObject();
        PrintJson(out.Text());
        return;
    }
    if (!kept.empty()) {
        std::printf("kept backup: %s\n", kept.c_str());
    } else if (backupFirst) {
        std::printf("kept backup: none (the game cartridge held no save)\n");
    }
    if (check == RestoreCheck::Matched) {
        std::printf("verified: the save read back equals the one written\n");
    }
}

int RestoreCartSave(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: cart save restore FILE [--no-backup-first] [--verify]");
    }
    if (!LoadProgramSettings()) {
        return kExitFailed;
    }
    const std::string& file = args.words[2];
    // Checked first so that a missing or unreadable file fails with the system's reason rather
    // than the reader's.
    if (!ReadableFile(file, FormatText(LoadString(Str::CantReadSaveFile).c_str(), file.c_str()))) {
        return kExitFailed;
    }
    // The worker restores an entry of a store; this store holds the one file.
    SaveStore store;
    store.AddSaveFile(file);
    // An empty store means the reader refused the file.
    if (store.games.empty()) {
        return FileNotRead(file);  // the reader has shown why
    }
    // The cartridge's current save is kept in the configured store, as a backup keeps it.
    SaveStore keep;
    keep.LoadDirectory(PcSaveStorePattern());
    CoreMessages core;
    bool restored = false;
    std::string kept;
    RestoreCheck check = RestoreCheck::NotDone;
    SaveRestoreParams params;
    // Indices 0 and 0 pick the single save of the one-file store.
    params.gameIndex = 0;
    params.saveIndex = 0;
    params.store = &store;
    params.restored = &restored;
    params.backupFirst = !args.HasFlag("--no-backup-first");
    params.keepStore = &keep;
    params.keptBackup = &kept;
    params.verify = args.HasFlag("--verify");
    params.check = &check;
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    params.progress = &progress;
    SaveRestoreOutcome outcome = RunWorker([&params] { return SaveRestoreWorker(params); });
    // The progress counts as complete once the save was written, even if the verification after it
    // failed.
    if (restored) {
        progress.Complete();
    }
    progress.Finish();
    if (!outcome.Done()) {
        // Restored but not done means the read-back differed; the core's message tells how, so no
        // line is added.
        int status = restored ? kExitFailed  // the core's message says how it differed
                              : OutcomeFailed(core, outcome, "the save was not restored",
                                              "the question was answered No");
        if (!kept.empty()) {
            std::fprintf(stderr, "kobaltrix-cli: the previous save was kept as %s\n", kept.c_str());
        }
        if (args.json) {
            // The failure, with what the command had done before it.
            JsonWriter out;
            out.BeginObject().Key("error").Utf8(FailureReason()).Key("keptBackup");
            // The conditional is used only for its effect of writing null or the path.
            kept.empty() ? out.Null() : out.Path(kept);
            // "verified": false appears only when --verify was given and the save was actually
            // written.
            if (params.verify && restored) {
                out.Key("verified").Bool(false);
            }
            out.EndObject();
            PrintJson(out.Text());
        }
        return status;
    }
    PrintRestore(kept, params.backupFirst, check, args.json);
    return kExitOk;
}

int FlashCartFirmware(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: cart firmware flash FILE");
    }
    const std::string& file = args.words[2];
    if (!ReadableFile(file, FormatText(NamedString("CantOpenFile").c_str(), file.c_str()))) {
        return kExitFailed;
    }
    // The cartridge is sent the whole image before the final question. When that question can
    // have no Yes (--no, or no terminal to ask on and no --yes), sending it would only wear the
    // flash and cost the user half a minute: refuse before the first packet.
    FirmwareImage checked;
    // Only a well-formed image is refused early. A malformed file goes on to ReadAndFlashFirmware,
    // which fails and reports the wrong length.
    bool sound = ReadFirmwareFile(file, checked) == FirmwareFileStatus::kOk;
    // Standard input that is not a terminal means no one can be asked, so without --yes the final
    // answer could only be No.
    if (sound && (args.no || (!args.yes && !::isatty(STDIN_FILENO)))) {
        return CommandFailed("the firmware was not programmed: " +
                             std::string(args.no ? "--no answers the final question No"
                                                 : "the final question needs --yes when there "
                                                   "is no terminal to ask on") +
                             "; nothing was sent");
    }
    CoreMessages core;
    FirmwareFlashOutcome outcome;
    FirmwareFlashStart start;
    start.outcome = &outcome;
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    // The progress target is handed over through a callback, so the flash obtains it only when it
    // asks for it.
    start.openProgress = [&progress]() -> MessageTarget* { return &progress; };
    std::thread worker;
    // On false no worker thread was started, so the return skips the join.
    if (!ReadAndFlashFirmware(file, start, worker)) {
        return CartCommandFailed(core, "the firmware was not programmed",
                                 "the file is not a firmware upgrade file (wrong length)");
    }
    // Joined before the outcome is read, because the worker fills it.
    worker.join();
    if (outcome.Done()) {
        progress.Complete();
    }
    progress.Finish();
    // When no data packet was sent, the flash was never touched, and the link's own reason
    // explains the failure best.
    if (!outcome.Done() && outcome.dataPacketsSent == 0) {
        // Nothing of the flash was touched: the link's own reason says most.
        return CartCommandFailed(core, "the firmware was not programmed",
                                 "the question was answered No");
    }
    if (!outcome.Done()) {
        return OutcomeFailed(core, outcome, "the firmware was not programmed",
                             "the question was answered No");
    }
    if (!args.json) {
        std::printf("the cartridge was programmed with the firmware in %s\n",
                    Visible(file).c_str());
    }
    return kExitOk;
}

int RunCartCodes(const CliArgs& args) {
    // These functions dispatch on the second word only; each command checks the exact word count
    // itself.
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
    return UsageError(
        "usage: cart save backup | cart save restore FILE [--no-backup-first] [--verify]");
}

int RunCartFirmware(const CliArgs& args) {
    if (args.words.size() >= 2 && args.words[1] == "flash") {
        return FlashCartFirmware(args);
    }
    return UsageError("usage: cart firmware flash FILE");
}

}  // namespace

int RunUdevRuleCommand(const CliArgs& args) {
    // udev-rule takes no words, and a problem with the configured id is fatal here.
    if (!args.words.empty()) {
        return UsageError("usage: udev-rule");
    }
    ConfiguredUsbId usb = ConfiguredCartridgeUsbId();
    if (!usb.problem.empty()) {
        return CommandFailed(usb.problem);
    }
    // The rule text goes to standard output unchanged, so it can be redirected into a rules file.
    std::fputs(UdevRuleFor(usb.id).c_str(), stdout);
    return kExitOk;
}

int RunCartCommand(const CliArgs& args) {
    // "version" must be the only word; "cart version x" falls through to the unknown-command
    // error.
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
