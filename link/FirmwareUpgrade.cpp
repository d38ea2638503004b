#include "link/FirmwareUpgrade.h"

#include <chrono>
#include <cstring>

#include "link/DeviceWorker.h"
#include "link/LinkExchange.h"
#include "platform/MessageBox.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

void SendImage(DeviceLink& link, const FirmwareFlashParams& params, const FirmwareImage& image) {
    if (ExchangePacket(link, CommandPacket(CartCommand::WriteFirmware)).Word0() != 0) {
        ShowMessageId(Str::CantConnectToHardware);
        return;
    }
    const std::string& format = NamedString("WritingFlash");
    for (size_t i = 0; i < kFirmwareImageSize; i += 8) {
        PostProgress(params.progress, FormatText(format.c_str(), static_cast<int>(i / 1024)), i,
                     kFirmwareImageSize);
        Packet data;
        std::memcpy(data.bytes.data(), image.data() + i, 8);
        ExchangePacket(link, data);
    }
    bool confirmed = ShowMessageId(Str::ReprogramQuestion, MB_YESNO | MB_DEFBUTTON2) == IDYES;
    Packet reply = ExchangePacket(link, FinalFirmwarePacket(image.data(), confirmed));
    if (confirmed && reply.bytes[0] != 0) {
        link.NoteRefusal(CartCommand::WriteFirmware);  // the image was not taken
    }
    if (params.programmed) {
        *params.programmed = confirmed && reply.bytes[0] == 0;
    }
}

bool ShowFileProblem(const std::string& path, FirmwareFileStatus status) {
    switch (status) {
        case FirmwareFileStatus::kOk:
            return false;
        case FirmwareFileStatus::kWrongLength:
            break;
        case FirmwareFileStatus::kCannotOpen:
            ShowMessage(FormatText(NamedString("CantOpenFile").c_str(),
                                   Utf8To1252(path).value_or(path).c_str()),
                        MB_ICONEXCLAMATION);
            break;
        case FirmwareFileStatus::kNotFirmware:
            ShowMessageId(Str::NotAnUpgradeFile);
            break;
        case FirmwareFileStatus::kCorrupted:
            ShowMessageId(Str::FirmwareCorrupted);
            break;
    }
    return true;
}

}  // namespace

Packet FinalFirmwarePacket(const uint8_t* image, bool confirmed) {
    uint32_t crc = FirmwareCrc32(image, kFirmwareImageSize);
    Packet final;
    final.SetWord0(confirmed ? crc : ~crc);
    std::memcpy(final.bytes.data() + 4, image + kFirmwareImageSize - 4, 4);
    return final;
}

void FlashFirmwareWorker(const FirmwareFlashParams& params) {
    if (params.programmed) {
        *params.programmed = false;
    }
    FirmwareImage image(params.image, params.image + kFirmwareImageSize);
    if (params.copied) {
        *params.copied = 1;
    }
    DeviceOperation operation;
    operation.link = params.link;
    operation.notify = params.notify;
    operation.completionMessage = WM_FIRMWARE_DONE;
    operation.completionCode = 0;
    operation.exchange = [&params, &image](DeviceLink& link) { SendImage(link, params, image); };
    // A failed transfer shows nothing: the progress dialog closes and the main window returns.
    RunDeviceOperation(operation);
}

std::thread StartFlashFirmware(FirmwareFlashParams params) {
    return std::thread([params] { FlashFirmwareWorker(params); });
}

bool ReadAndFlashFirmware(const std::string& path, const FirmwareFlashStart& start,
                          std::thread& worker) {
    return ReadAndFlashFirmware(path, start, [&worker](std::function<void()> job) {
        worker = std::thread(std::move(job));
    });
}

bool ReadAndFlashFirmware(const std::string& path, const FirmwareFlashStart& start,
                          const FlashLaunch& launch) {
    FirmwareImage image;
    if (ShowFileProblem(path, ReadFirmwareFile(path, image))) {
        return false;
    }
    FirmwareFlashParams params;
    params.notify = start.notify;
    params.progress = start.openProgress ? start.openProgress() : nullptr;
    params.image = image.data();
    std::atomic<int32_t> copied{0};
    params.copied = &copied;
    params.link = start.link;
    params.programmed = start.programmed;
    launch([params] { FlashFirmwareWorker(params); });
    while (copied.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kx
