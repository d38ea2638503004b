#include "link/SaveTransfer.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "link/DeviceWorker.h"
#include "link/LinkExchange.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/Constants.h"
#include "res/Strings.h"

namespace kx {

namespace {

GameHeaderId FetchGameHeader(DeviceLink& link) {
    GameHeaderId header{};
    Packet first = PollCartridge(link);
    std::memcpy(header.data(), first.bytes.data(), 8);
    Packet second = PollCartridge(link);
    std::memcpy(header.data() + 8, second.bytes.data(), 4);
    Packet third = PollCartridge(link);
    std::memcpy(header.data() + 12, third.bytes.data(), 8);
    return header;
}

void PostKiBProgress(MessageTarget* progress, const char* key, uint32_t done, uint32_t total) {
    PostProgress(progress,
                 FormatText(NamedString(key).c_str(), static_cast<int>(done / 1024),
                            static_cast<int>(total / 1024)),
                 done, total);
}

// How many free names a backup tries before it gives up rather than write over a file.
constexpr int kMaxBackupNameAttempts = 100;

// Writes the record as a new save file in SavedGames and adds it to the store; false (with the
// writer's message or 256) when it could not be written.
bool StoreBackup(SaveStore* store, std::string* storedPath, SaveRecord& record) {
    std::string folder = SavedGamesDirectory();
    // Another writer (an import, a second backup) chooses its names after this one is done, and
    // the save name is one no other save of the game holds, so that both stay listed.
    FolderLock lock(MakeSavedGamesDirectory() ? folder : std::string());
    if (!lock.Held()) {
        ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(),
                               Utf8To1252(folder).value_or(folder).c_str()),
                    MB_ICONEXCLAMATION);
        return false;
    }
    const SaveStore unlisted;
    record.saveName =
        (store ? *store : unlisted).DistinctSaveName(record.gameName, record.saveName, folder, {});
    std::string path;
    // A name found free may be taken by another writer before this one writes: the file is
    // created only where nothing is, else the next free name is tried.
    NewFileResult written = NewFileResult::kTaken;
    for (int attempt = 0; attempt < kMaxBackupNameAttempts && written == NewFileResult::kTaken;
         ++attempt) {
        if (!FreeBackupPath(record.gameName, record.saveName, folder, path)) {
            break;
        }
        written = WriteNewSaveFile(path, record);
    }
    if (written == NewFileResult::kFailed) {
        return false;  // the writer has shown 256
    }
    if (written == NewFileResult::kTaken) {
        ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(),
                               Utf8To1252(path).value_or(path).c_str()),
                    MB_ICONEXCLAMATION);
        return false;
    }
    if (store) {
        store->AddSaveFile(path);
    }
    if (storedPath) {
        *storedPath = path;
    }
    return true;
}

// Oversized: the cartridge reported more save memory than any game cartridge has; nothing was
// read, and only closing the link ends the cartridge's transfer.
enum class SaveReadStatus { Read, Refused, Unsupported, NotFound, Oversized };

// Sends ReadSave and reads the game cartridge's save image into `out` from `offset` on (the
// vector is resized to offset + the image size). Progress in KiB under the named text. The size
// the cartridge reported goes to `reported` when given.
SaveReadStatus ReadSaveImage(DeviceLink& link, MessageTarget* progress, const char* progressKey,
                             std::vector<uint8_t>& out, size_t offset,
                             uint32_t* reported = nullptr) {
    if (!StartCartCommand(link, CartCommand::ReadSave)) {
        return SaveReadStatus::Refused;
    }
    Packet sizeReply = PollCartridge(link);
    if (sizeReply.Word1() == kSaveUnsupported) {
        return SaveReadStatus::Unsupported;
    }
    if (sizeReply.Word1() == kSaveNotFound) {
        return SaveReadStatus::NotFound;
    }
    uint32_t size = sizeReply.Word0();
    if (reported) {
        *reported = size;
    }
    if (size > kMaxSaveImageSize) {
        // No game cartridge has so much save memory: the cartridge is not answering sensibly,
        // and no data is taken from it.
        return SaveReadStatus::Oversized;
    }
    out.assign(offset + size, 0);
    for (uint32_t i = 0; i < size; i += 8) {
        if (i % 1024 == 0) {
            PostKiBProgress(progress, progressKey, i, size);
        }
        Packet data = PollCartridge(link);
        size_t count = std::min<size_t>(8, size - i);  // bytes beyond the image are dropped
        std::memcpy(out.data() + offset + i, data.bytes.data(), count);
    }
    return SaveReadStatus::Read;
}

// A backup's record of the image in record.data (after room for the header), named as a
// backup names a new save.
void MakeBackupRecord(const GameHeaderId& header, SaveRecord& record) {
    std::memcpy(record.data.data(), header.data(), kGameHeaderIdSize);
    record.version = kSaveVersionBackup;
    record.gameName = GameNameOfHeader(header);
    record.saveName = BackupSaveName(std::time(nullptr), RandomBelow(100));
    record.dataLength = static_cast<uint32_t>(record.data.size());
}

void BackUp(DeviceLink& link, const SaveBackupParams& params, SaveBackupOutcome& outcome) {
    if (!StartCartCommand(link, CartCommand::GetGameHeader)) {
        EndAs(outcome, RefusedOutcome(NamedString("BackupNoGame")));
        return;
    }
    GameHeaderId header = FetchGameHeader(link);
    SaveRecord record;
    uint32_t reported = 0;
    switch (ReadSaveImage(link, params.progress, "ReadingSave", record.data, kGameHeaderIdSize,
                          &reported)) {
        case SaveReadStatus::Refused:
            EndAs(outcome, RefusedOutcome(NamedString("BackupReadRefused")));
            return;
        case SaveReadStatus::Unsupported:
            ShowMessageId(Str::FirmwareCantBackUpSaves);
            EndAs(outcome, ToldOutcome(Ending::Refused));
            return;
        case SaveReadStatus::NotFound:
            ShowMessageId(Str::NoSaveOnCartridge);
            EndAs(outcome, ToldOutcome(Ending::Refused));
            return;
        case SaveReadStatus::Oversized:
            EndAs(outcome, FailedOutcome(FormatText(NamedString("BackupSizeImpossible").c_str(),
                                                    static_cast<unsigned>(reported))));
            return;
        case SaveReadStatus::Read:
            break;
    }
    MakeBackupRecord(header, record);
    if (!StoreBackup(params.store, params.storedPath, record)) {
        EndAs(outcome, ToldOutcome(Ending::Failed));  // the writer has said why
        return;
    }
    outcome.path = params.storedPath ? *params.storedPath : std::string();
    outcome.gameName = record.gameName;
    outcome.saveName = record.saveName;
    EndAs(outcome, DoneOutcome(FormatText(NamedString("SaveBackedUpNotice").c_str(),
                                          record.saveName.c_str(), record.gameName.c_str())));
}

// Before a restore writes: the game cartridge's current save becomes a new save file. False
// when it could not be kept; the user has been told that nothing was written.
bool KeepCurrentSave(DeviceLink& link, const SaveRestoreParams& params, const GameHeaderId& header,
                     SaveRestoreOutcome& outcome) {
    SaveRecord record;
    SaveReadStatus status =
        ReadSaveImage(link, params.progress, "ReadingSave", record.data, kGameHeaderIdSize);
    if (status == SaveReadStatus::NotFound) {
        return true;  // nothing to keep
    }
    if (status == SaveReadStatus::Read) {
        MakeBackupRecord(header, record);
        std::string kept;
        if (StoreBackup(params.keepStore, &kept, record)) {
            if (params.keptBackup) {
                *params.keptBackup = kept;
            }
            outcome.keptBackup = kept;
            outcome.keptSaveName = record.saveName;
            return true;
        }
    }
    const char* why = status == SaveReadStatus::Refused       ? "RestoreKeepRefused"
                      : status == SaveReadStatus::Unsupported ? "RestoreKeepUnsupported"
                                                              : "RestoreKeepNotStored";
    ShowMessage(NamedString("RestoreKeepFailed") + "\n" + NamedString(why), MB_ICONEXCLAMATION);
    return false;
}

// Reads the save back after a restore and compares it with the image sent; a difference, or a
// cartridge that will not give it back, is told.
RestoreCheck CheckWrittenSave(DeviceLink& link, const SaveRestoreParams& params,
                              const uint8_t* image, uint32_t length) {
    std::vector<uint8_t> back;
    if (ReadSaveImage(link, params.progress, "CheckingSave", back, 0) != SaveReadStatus::Read) {
        ShowMessage(NamedString("RestoreNotReadBack"), MB_ICONEXCLAMATION);
        return RestoreCheck::Differed;
    }
    // The save memory may be larger than the image; what was sent must be there.
    size_t compared = std::min<size_t>(back.size(), length);
    auto [sent, held] = std::mismatch(image, image + compared, back.begin());
    if (sent != image + compared || back.size() < length) {
        ShowMessage(FormatText(NamedString("RestoreDiffers").c_str(),
                               static_cast<unsigned>(sent - image), length),
                    MB_ICONEXCLAMATION);
        return RestoreCheck::Differed;
    }
    return RestoreCheck::Matched;
}

// The words of a restore that went through: what was restored (and found equal when read back),
// and where the game cartridge's previous save was kept.
std::string RestoredNotice(const SaveRestoreOutcome& outcome) {
    std::string notice = outcome.check == RestoreCheck::Matched
                             ? NamedString("RestoreVerified")
                             : FormatText(NamedString("SaveRestoredNotice").c_str(),
                                          outcome.saveName.c_str(), outcome.gameName.c_str());
    if (!outcome.keptSaveName.empty()) {
        notice +=
            "\n" + FormatText(NamedString("RestoreKept").c_str(), outcome.keptSaveName.c_str());
    }
    return notice;
}

// writing is raised once the cartridge has begun to take the image: from then on the game's save
// memory may hold part of the old save and part of the new one.
void Restore(DeviceLink& link, const SaveRestoreParams& params, const SaveRecord& record,
             bool& writing, SaveRestoreOutcome& outcome) {
    if (!StartCartCommand(link, CartCommand::GetGameHeader)) {
        EndAs(outcome, RefusedOutcome(NamedString("RestoreNoGame")));
        return;
    }
    GameHeaderId inserted = FetchGameHeader(link);
    if (std::memcmp(inserted.data(), record.data.data(), kGameHeaderIdSize) != 0) {
        ShowMessageId(Str::CartridgeDoesNotMatchSave);
        EndAs(outcome, ToldOutcome(Ending::Refused));
        return;
    }
    const SaveGame& game = params.store->games[static_cast<size_t>(params.gameIndex)];
    const SaveEntry& save = game.saves[static_cast<size_t>(params.saveIndex)];
    std::string question = params.backupFirst ? NamedString("RestoreSaveKeepQuestion")
                                              : LoadString(Str::RestoreSaveQuestion);
    if (ShowMessage(FormatText(question.c_str(), game.gameName.c_str(), save.saveName.c_str()),
                    MB_YESNO | MB_DEFBUTTON2) != IDYES) {
        EndAs(outcome, CancelledOutcome());
        return;
    }
    // The store may be the one the kept save joins: its entries are not used from here on.
    if (params.backupFirst && !KeepCurrentSave(link, params, inserted, outcome)) {
        EndAs(outcome, ToldOutcome(Ending::Failed));  // "RestoreKeepFailed" has said why
        return;
    }
    if (!StartCartCommand(link, CartCommand::WriteSave)) {
        EndAs(outcome, RefusedOutcome(NamedString("RestoreWriteRefused")));
        return;
    }
    writing = true;
    uint32_t length = static_cast<uint32_t>(record.data.size() - kGameHeaderIdSize);
    if (ExchangePacket(link, Packet::FromWords(length, 0)).Word1() == kSavePretendRestore) {
        ShowMessage(NamedString("FakingRestore"));
    }
    const uint8_t* image = record.data.data() + kGameHeaderIdSize;
    for (uint32_t i = 0; i < length; i += 8) {
        if (i % 1024 == 0) {
            PostKiBProgress(params.progress, "WritingSave", i, length);
        }
        Packet data;
        data.bytes.fill(0xFF);  // an image that ends inside a packet is padded as erased memory
        std::memcpy(data.bytes.data(), image + i, std::min<size_t>(8, length - i));
        ExchangePacket(link, data);
        outcome.bytes = std::min<uint32_t>(length, i + 8);
    }
    if (params.restored) {
        *params.restored = true;
    }
    if (params.verify) {
        outcome.check = CheckWrittenSave(link, params, image, length);
        if (params.check) {
            *params.check = outcome.check;
        }
        if (outcome.check != RestoreCheck::Matched) {
            EndAs(outcome, ToldOutcome(Ending::Failed));  // the check has said how it differed
            return;
        }
    }
    EndAs(outcome, DoneOutcome(RestoredNotice(outcome)));
}

DeviceOperation SaveOperation(DeviceLink* link, MessageTarget* notify, uint64_t completion) {
    DeviceOperation operation;
    operation.link = link;
    operation.notify = notify;
    operation.completionCode = completion;
    DeviceLink* used = link ? link : &TheDeviceLink();
    operation.onUsbFailure = [used](const CUsbException&) {
        ShowUsbFailure(Str::CantConnectToYourHardware, *used);
    };
    return operation;
}

// The end of a restore that never reached the cartridge: close and report as every worker does.
void FinishWithoutExchange(const SaveRestoreParams& params) {
    FinishDeviceOperation(SaveOperation(params.link, params.notify, kSaveRestoreDone));
}

// A save that no game cartridge could have given is written only when the user says so.
bool ConfirmUnusualSave(const SaveEntry& save, const SaveRecord& record) {
    const unsigned kAsk = MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION;
    if (SaveChecksum(record.data.data(), record.data.size()) != record.checksum &&
        ShowMessage(
            FormatText(NamedString("RestoreChecksumMismatch").c_str(), save.saveName.c_str()),
            kAsk) != IDYES) {
        return false;
    }
    size_t image = record.data.size() - kGameHeaderIdSize;
    if (image > kLargestSaveMemory &&
        ShowMessage(FormatText(NamedString("RestoreTooLarge").c_str(), save.saveName.c_str(),
                               static_cast<unsigned>(image), kLargestSaveMemory),
                    kAsk) != IDYES) {
        return false;
    }
    return true;
}

bool ValidIndices(const SaveRestoreParams& params) {
    if (!params.store || params.gameIndex < 0 ||
        static_cast<size_t>(params.gameIndex) >= params.store->games.size()) {
        return false;
    }
    const SaveGame& game = params.store->games[static_cast<size_t>(params.gameIndex)];
    return params.saveIndex >= 0 && static_cast<size_t>(params.saveIndex) < game.saves.size();
}

void ReadGameHeader(DeviceLink& link, const GameHeaderReadParams& params) {
    if (!StartCartCommand(link, CartCommand::GetGameHeader)) {
        ShowMessage(NamedString("NoGameInserted"));
        return;
    }
    *params.header = FetchGameHeader(link);
    if (params.read) {
        *params.read = true;
    }
}

}  // namespace

namespace {

bool DwordSetting(const char* name, bool absent) {
    auto key = RegistryKey::Open(RegistryFilePath(), kRegistryKeyPath);
    if (!key) {
        return absent;
    }
    const RegValue* value = key->Query(name);
    if (!value || value->type != RegType::Dword) {
        return absent;
    }
    return value->dword != 0;
}

}  // namespace

bool BackupBeforeRestoreSetting() {
    return DwordSetting(kValueBackupBeforeRestore, true);
}

bool VerifyAfterRestoreSetting() {
    return DwordSetting(kValueVerifyAfterRestore, false);
}

void GameHeaderReadWorker(const GameHeaderReadParams& params) {
    if (params.read) {
        *params.read = false;
    }
    DeviceOperation operation = SaveOperation(params.link, params.notify, kGameHeaderReadDone);
    operation.exchange = [&params](DeviceLink& link) { ReadGameHeader(link, params); };
    RunDeviceOperation(operation);
}

SaveBackupOutcome SaveBackupWorker(const SaveBackupParams& params) {
    std::string stored;
    SaveBackupParams used = params;
    used.storedPath = &stored;  // the outcome names the file; the caller's pointer gets it too
    if (params.storedPath) {
        params.storedPath->clear();
    }
    SaveBackupOutcome outcome;
    // An exchange that returns without saying how it ended has stored nothing.
    EndAs(outcome, FailedOutcome(NamedString("OperationBrokeOff")));
    DeviceOperation operation = SaveOperation(used.link, used.notify, kSaveBackupDone);
    operation.exchange = [&used, &outcome](DeviceLink& link) { BackUp(link, used, outcome); };
    ExchangeEnd end = RunDeviceOperation(operation);
    if (end != ExchangeEnd::Completed) {
        outcome.path.clear();
        EndAs(outcome, BrokenExchangeOutcome(end));
    }
    if (params.storedPath) {
        *params.storedPath = outcome.path;
    }
    return outcome;
}

SaveRestoreOutcome SaveRestoreWorker(const SaveRestoreParams& params) {
    if (params.restored) {
        *params.restored = false;
    }
    if (params.keptBackup) {
        params.keptBackup->clear();
    }
    if (params.check) {
        *params.check = RestoreCheck::NotDone;
    }
    SaveRestoreOutcome outcome;
    if (!ValidIndices(params)) {
        FinishWithoutExchange(params);
        return EndAs(outcome, RefusedOutcome(NamedString("RestoreNoneSelected")));
    }
    const SaveGame& game = params.store->games[static_cast<size_t>(params.gameIndex)];
    const SaveEntry& save = game.saves[static_cast<size_t>(params.saveIndex)];
    outcome.gameName = game.gameName;
    outcome.saveName = save.saveName;
    SaveRecord record;
    if (!ReadSaveFile(save.path, record)) {
        FinishWithoutExchange(params);  // the reader has shown its message
        return EndAs(outcome, ToldOutcome(Ending::Failed));
    }
    if (record.data.size() < kGameHeaderIdSize) {
        // Without the 20 identification bytes there is nothing to compare with the inserted
        // game, and no image to write.
        ShowMessageId(Str::NotASaveFile, MB_ICONEXCLAMATION);
        FinishWithoutExchange(params);
        return EndAs(outcome, ToldOutcome(Ending::Refused));
    }
    if (!ConfirmUnusualSave(save, record)) {
        FinishWithoutExchange(params);
        return EndAs(outcome, CancelledOutcome());
    }
    EndAs(outcome, FailedOutcome(NamedString("OperationBrokeOff")));
    DeviceOperation operation = SaveOperation(params.link, params.notify, kSaveRestoreDone);
    bool writing = false;
    operation.exchange = [&params, &record, &writing, &outcome](DeviceLink& link) {
        Restore(link, params, record, writing, outcome);
    };
    operation.onUsbFailure = [&writing,
                              reported = operation.onUsbFailure](const CUsbException& failure) {
        reported(failure);
        if (writing) {
            // The link broke with the image only partly written: the game's save is not whole.
            ShowMessage(NamedString("RestoreCutHalfWritten"), MB_OK | MB_ICONEXCLAMATION);
        }
    };
    ExchangeEnd end = RunDeviceOperation(operation);
    if (end != ExchangeEnd::Completed) {
        EndAs(outcome, BrokenExchangeOutcome(end));
    }
    return outcome;
}

std::thread StartSaveBackup(SaveBackupParams params) {
    return std::thread([params] { SaveBackupWorker(params); });
}

std::thread StartSaveRestore(SaveRestoreParams params) {
    return std::thread([params] { SaveRestoreWorker(params); });
}

}  // namespace kx
