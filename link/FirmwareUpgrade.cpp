/*
 * Checks a firmware file and then flashes it from a worker. The worker copies the image, sends the
 * write command, streams the 128 KiB image in 8-byte packets while posting progress, asks the
 * user, and sends a final packet whose CRC is right only on Yes. ReadAndFlashFirmware fills the
 * parameters with pointers to its own local image and flag, then waits until the worker sets the
 * shared `copied` flag. The outcome starts as a broken-off failure and is replaced as each step
 * ends; a transfer that stopped early is worded by BrokenFlashOutcome according to
 * dataPacketsSent.
 */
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

// What GetFirmwareVersion gives when the cartridge cannot be asked.
constexpr uint32_t kNoFirmwareVersion = 0xFFFFFFFFu;

// Gives the path in Windows-1252 for the messages. When Utf8To1252 has no value, the UTF-8 path is
// used unchanged.
std::string FirmwareFileName(const std::string& path) {
    return Utf8To1252(path).value_or(path);
}

void SendImage(DeviceLink& link, const FirmwareFlashParams& params, const FirmwareImage& image,
               FirmwareFlashOutcome& outcome) {
    // Word 0 of the command's reply must be 0. Otherwise nothing has been sent, so dataPacketsSent
    // stays 0 and the outcome ends refused after the message.
    if (ExchangePacket(link, CommandPacket(CartCommand::WriteFirmware)).Word0() != 0) {
        ShowMessageId(Str::CantConnectToHardware);
        EndAs(outcome, ToldOutcome(Ending::Refused));
        return;
    }
    const std::string& format = NamedString("WritingFlash");
    // 131072 / 8 = 16384 data packets. The progress text shows whole KiB already sent: at i = 8192
    // it shows 8. The replies to data packets are not checked.
    for (size_t i = 0; i < kFirmwareImageSize; i += 8) {
        PostProgress(params.progress, FormatText(format.c_str(), static_cast<int>(i / 1024)), i,
                     kFirmwareImageSize);
        Packet data;
        std::memcpy(data.bytes.data(), image.data() + i, 8);
        ExchangePacket(link, data);
        // Counted only after ExchangePacket returns, so a failed exchange leaves the count at the
        // packets that completed. BrokenFlashOutcome relies on this count.
        ++outcome.dataPacketsSent;
    }
    // The question comes only after the whole image has been sent, and No is the default button.
    bool confirmed = ShowMessageId(Str::ReprogramQuestion, MB_YESNO | MB_DEFBUTTON2) == IDYES;
    Packet reply = ExchangePacket(link, FinalFirmwarePacket(image.data(), confirmed));
    // A refusal is recorded only after a Yes. After a No, a nonzero reply is not noted.
    if (confirmed && reply.bytes[0] != 0) {
        link.NoteRefusal(CartCommand::WriteFirmware);  // the image was not taken
    }
    if (params.programmed) {
        *params.programmed = confirmed && reply.bytes[0] == 0;
    }
    if (!confirmed) {
        EndAs(outcome, CancelledOutcome(NamedString("FirmwareNotProgrammed")));
    } else if (reply.bytes[0] != 0) {
        EndAs(outcome, FailedOutcome(FormatText(NamedString("FirmwareNotTaken").c_str(),
                                                FirmwareFileName(params.path).c_str())));
    } else {
        EndAs(outcome, DoneOutcome(NamedString("FirmwareDoneNotice")));
    }
}

// A link that failed during the write: before the first data packet nothing of the flash was
// touched; after it, the flash is half written and the cartridge must not be left so.
Outcome BrokenFlashOutcome(const FirmwareFlashOutcome& outcome, ExchangeEnd end) {
    // With no data packet sent, the words depend on how the transfer ended: a USB failure reads as
    // not reached, and anything else as broken off.
    if (outcome.dataPacketsSent == 0) {
        return FailedOutcome(NamedString(end == ExchangeEnd::UsbFailed ? "FirmwareNotReached"
                                                                       : "OperationBrokeOff"));
    }
    return FailedOutcome(FlashBrokeOffText(outcome.path));
}

// Returns true when the status is not kOk. notStarted is first set to a refused, told ending. A
// wrong-length file shows no box and replaces that ending with a sentence; each other status shows
// its own message box.
bool ShowFileProblem(const std::string& path, FirmwareFileStatus status,
                     FirmwareFlashOutcome* notStarted) {
    if (status == FirmwareFileStatus::kOk) {
        return false;
    }
    if (notStarted) {
        notStarted->path = path;
        EndAs(*notStarted, ToldOutcome(Ending::Refused));
    }
    switch (status) {
        case FirmwareFileStatus::kOk:
            return false;
        case FirmwareFileStatus::kWrongLength:
            // The Parts ignore such a file without a word; the window and the companion say
            // that nothing was programmed.
            if (notStarted) {
                EndAs(*notStarted,
                      RefusedOutcome(FormatText(NamedString("FirmwareWrongLength").c_str(),
                                                FirmwareFileName(path).c_str())));
            }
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
    // A No sends the complement, for example 0x12345678 becomes 0xEDCBA987, so the value cannot
    // match the image's CRC.
    final.SetWord0(confirmed ? crc : ~crc);
    std::memcpy(final.bytes.data() + 4, image + kFirmwareImageSize - 4, 4);
    return final;
}

std::string FlashBrokeOffText(const std::string& path) {
    return FormatText(NamedString("FirmwareBrokeOff").c_str(), FirmwareFileName(path).c_str());
}

// Clears *programmed first, so any ending that does not reach the final success leaves it false.
FirmwareFlashOutcome FlashFirmwareWorker(const FirmwareFlashParams& params) {
    if (params.programmed) {
        *params.programmed = false;
    }
    FirmwareFlashOutcome outcome;
    outcome.path = params.path;
    // This preset stands whenever no later step overwrites the outcome.
    EndAs(outcome, FailedOutcome(NamedString("OperationBrokeOff")));
    // The copy is made before *copied is set to 1. After that, the caller may release the buffer
    // that params.image points to.
    FirmwareImage image(params.image, params.image + kFirmwareImageSize);
    if (params.copied) {
        *params.copied = 1;
    }
    DeviceOperation operation;
    operation.link = params.link;
    operation.notify = params.notify;
    operation.completionMessage = WM_FIRMWARE_DONE;
    operation.completionCode = 0;
    // Captures params, the image copy and the outcome by reference, so SendImage writes straight
    // into this call's outcome.
    operation.exchange = [&params, &image, &outcome](DeviceLink& link) {
        SendImage(link, params, image, outcome);
    };
    // A failed transfer shows no message of the Parts: the outcome carries the words.
    ExchangeEnd end = RunDeviceOperation(operation);
    // Any ending other than Completed is reworded by BrokenFlashOutcome, using how many data
    // packets went through.
    if (end != ExchangeEnd::Completed) {
        EndAs(outcome, BrokenFlashOutcome(outcome, end));
    } else if (outcome.Done() && params.askVersion) {
        DeviceLink& link = params.link ? *params.link : TheDeviceLink();
        uint32_t version = GetFirmwareVersion(link);
        if (version != kNoFirmwareVersion) {
            outcome.version = version;
            outcome.notice = FormatText(NamedString("FirmwareDoneVersionNotice").c_str(), version);
        }
    }
    return outcome;
}

std::thread StartFlashFirmware(FirmwareFlashParams params) {
    // The thread gets its own copy of params, but params.image must stay valid until *copied is 1.
    // This function does not wait for that.
    return std::thread([params] { FlashFirmwareWorker(params); });
}

bool ReadAndFlashFirmware(const std::string& path, const FirmwareFlashStart& start,
                          std::thread& worker) {
    // The same pointer receives the worker's outcome and, when no flash starts, the reason why.
    FirmwareFlashOutcome* outcome = start.outcome;
    return ReadAndFlashFirmware(
        path, start,
        [&worker, outcome](std::function<FirmwareFlashOutcome()> job) {
            // Runs the job on a new thread handed back in `worker`. The outcome is stored only
            // after the whole job returns.
            worker = std::thread([job = std::move(job), outcome] {
                FirmwareFlashOutcome ended = job();
                if (outcome) {
                    *outcome = std::move(ended);
                }
            });
        },
        outcome);
}

bool ReadAndFlashFirmware(const std::string& path, const FirmwareFlashStart& start,
                          const FlashLaunch& launch, FirmwareFlashOutcome* notStarted) {
    FirmwareImage image;
    if (ShowFileProblem(path, ReadFirmwareFile(path, image), notStarted)) {
        return false;
    }
    FirmwareFlashParams params;
    params.notify = start.notify;
    // openProgress runs only after the file has passed its checks, so a rejected file never opens
    // the progress dialog.
    params.progress = start.openProgress ? start.openProgress() : nullptr;
    params.image = image.data();
    std::atomic<int32_t> copied{0};
    params.copied = &copied;
    params.link = start.link;
    params.programmed = start.programmed;
    params.path = path;
    params.askVersion = start.askVersion;
    // params is captured by value, but it still points at `image` and `copied`, which are locals
    // of this call.
    launch([params] { return FlashFirmwareWorker(params); });
    // Polls every millisecond until the worker has copied the image. Returning before that would
    // end `image` and `copied` while the worker still reads them.
    while (copied.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kx
