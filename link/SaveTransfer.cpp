#include "link/SaveTransfer.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "link/DeviceWorker.h"
#include "link/LinkExchange.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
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

void StoreBackup(const SaveBackupParams& params, SaveRecord& record) {
    std::string folder = SavedGamesDirectory();
    MakeDirectories(folder);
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
        return;  // the writer has shown 256
    }
    if (written == NewFileResult::kTaken) {
        ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(),
                               Utf8To1252(path).value_or(path).c_str()),
                    MB_ICONEXCLAMATION);
        return;
    }
    if (params.store) {
        params.store->AddSaveFile(path);
    }
    if (params.storedPath) {
        *params.storedPath = path;
    }
}

void BackUp(DeviceLink& link, const SaveBackupParams& params) {
    if (!StartCartCommand(link, CartCommand::GetGameHeader)) {
        return;
    }
    GameHeaderId header = FetchGameHeader(link);
    std::string gameName = GameNameOfHeader(header);
    std::string saveName = BackupSaveName(std::time(nullptr), RandomBelow(100));
    if (!StartCartCommand(link, CartCommand::ReadSave)) {
        return;
    }
    Packet sizeReply = PollCartridge(link);
    if (sizeReply.Word1() == kSaveUnsupported) {
        ShowMessageId(Str::FirmwareCantBackUpSaves);
        return;
    }
    if (sizeReply.Word1() == kSaveNotFound) {
        ShowMessageId(Str::NoSaveOnCartridge);
        return;
    }
    uint32_t size = sizeReply.Word0();
    if (size > kMaxSaveImageSize) {
        // No game cartridge has so much save memory: the cartridge is not answering sensibly.
        throw CUsbException(kUsbDataOverrun);
    }
    SaveRecord record;
    record.data.assign(size + kGameHeaderIdSize, 0);
    for (uint32_t i = 0; i < size; i += 8) {
        if (i % 1024 == 0) {
            PostKiBProgress(params.progress, "ReadingSave", i, size);
        }
        Packet data = PollCartridge(link);
        size_t count = std::min<size_t>(8, size - i);  // bytes beyond the image are dropped
        std::memcpy(record.data.data() + kGameHeaderIdSize + i, data.bytes.data(), count);
    }
    std::memcpy(record.data.data(), header.data(), kGameHeaderIdSize);
    record.version = kSaveVersionBackup;
    record.gameName = gameName;
    record.saveName = saveName;
    record.dataLength = static_cast<uint32_t>(record.data.size());
    StoreBackup(params, record);
}

void Restore(DeviceLink& link, const SaveRestoreParams& params, const SaveRecord& record) {
    if (!StartCartCommand(link, CartCommand::GetGameHeader)) {
        return;
    }
    GameHeaderId inserted = FetchGameHeader(link);
    if (std::memcmp(inserted.data(), record.data.data(), kGameHeaderIdSize) != 0) {
        ShowMessageId(Str::CartridgeDoesNotMatchSave);
        return;
    }
    const SaveGame& game = params.store->games[static_cast<size_t>(params.gameIndex)];
    const SaveEntry& save = game.saves[static_cast<size_t>(params.saveIndex)];
    if (ShowMessage(FormatText(LoadString(Str::RestoreSaveQuestion).c_str(), game.gameName.c_str(),
                               save.saveName.c_str()),
                    MB_YESNO | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    if (!StartCartCommand(link, CartCommand::WriteSave)) {
        return;
    }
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
    }
    if (params.restored) {
        *params.restored = true;
    }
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

void GameHeaderReadWorker(const GameHeaderReadParams& params) {
    if (params.read) {
        *params.read = false;
    }
    DeviceOperation operation = SaveOperation(params.link, params.notify, kGameHeaderReadDone);
    operation.exchange = [&params](DeviceLink& link) { ReadGameHeader(link, params); };
    RunDeviceOperation(operation);
}

void SaveBackupWorker(const SaveBackupParams& params) {
    if (params.storedPath) {
        params.storedPath->clear();
    }
    DeviceOperation operation = SaveOperation(params.link, params.notify, kSaveBackupDone);
    operation.exchange = [&params](DeviceLink& link) { BackUp(link, params); };
    RunDeviceOperation(operation);
}

void SaveRestoreWorker(const SaveRestoreParams& params) {
    if (params.restored) {
        *params.restored = false;
    }
    if (!ValidIndices(params)) {
        FinishWithoutExchange(params);
        return;
    }
    const SaveEntry& save = params.store->games[static_cast<size_t>(params.gameIndex)]
                                .saves[static_cast<size_t>(params.saveIndex)];
    SaveRecord record;
    if (!ReadSaveFile(save.path, record)) {
        FinishWithoutExchange(params);  // the reader has shown its message
        return;
    }
    if (record.data.size() < kGameHeaderIdSize) {
        // Without the 20 identification bytes there is nothing to compare with the inserted
        // game, and no image to write.
        ShowMessageId(Str::NotASaveFile, MB_ICONEXCLAMATION);
        FinishWithoutExchange(params);
        return;
    }
    if (!ConfirmUnusualSave(save, record)) {
        FinishWithoutExchange(params);
        return;
    }
    DeviceOperation operation = SaveOperation(params.link, params.notify, kSaveRestoreDone);
    operation.exchange = [&params, &record](DeviceLink& link) { Restore(link, params, record); };
    RunDeviceOperation(operation);
}

std::thread StartSaveBackup(SaveBackupParams params) {
    return std::thread([params] { SaveBackupWorker(params); });
}

std::thread StartSaveRestore(SaveRestoreParams params) {
    return std::thread([params] { SaveRestoreWorker(params); });
}

}  // namespace kx
