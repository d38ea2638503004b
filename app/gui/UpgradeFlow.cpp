/*
 * Runs the main dialog's upgrade steps: the online update check on a worker, the download and
 * launch of the program's setup, and the download and flash of cartridge firmware. Workers report
 * back by posting window messages to target_; these arrive as custom events and HandleMessage
 * sends them to the matching step. Each step disables the main window while it runs, and ComeBack
 * is the common path that enables it again. A flash's result always leaves through the
 * FirmwareFlashEnded signal, whether the flash ran or could not start.
 */
#include "app/gui/UpgradeFlow.h"

#include <QDialog>
#include <chrono>
#include <optional>

#include "link/DeviceLink.h"
#include "link/DeviceWorker.h"
#include "link/FirmwareUpgrade.h"
#include "online/FirmwareDownload.h"
#include "online/SetupLaunch.h"
#include "online/UpdateCheck.h"
#include "online/VersionInfo.h"
#include "online/gui/DownloadDialog.h"
#include "online/gui/ProgressDialog.h"
#include "platform/Interaction.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/Constants.h"
#include "res/Strings.h"
#include "ui/gui/BusyWindow.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {

UpgradeFlow::UpgradeFlow(QDialog* window)
    : window_(window), target_(QtMessageTarget::Create(this)) {}

UpgradeFlow::~UpgradeFlow() {
    // A worker still running posts into nothing from here on; the workers, declared last, are
    // waited for before the windows and the flag they use go away.
    target_->Detach();
}

bool UpgradeFlow::HandleMessage(const WindowMessage& message) {
    // Returns true for the five messages this flow owns; false lets customEvent pass anything else
    // on to QObject.
    switch (message.id) {
        case WM_PROGRAM_TOO_OLD:
            OfferProgramUpgrade();
            return true;
        case WM_START_SETUP_DOWNLOAD:
            DownloadAndStartSetup();
            return true;
        case WM_FIRMWARE_DONE:
            OnFirmwareDoneMessage();
            return true;
        case WM_UPGRADE_CHECK_DONE:
            OnUpgradeCheckDone(message.wParam);
            return true;
        case WM_FLASH_FIRMWARE:
            DownloadAndFlashFirmware();
            return true;
        default:
            return false;
    }
}

void UpgradeFlow::customEvent(QEvent* event) {
    WindowMessage* message = AsWindowMessage(event);
    // Events that are not window messages, or messages this flow does not own, go to QObject's
    // default handling.
    if (message == nullptr || !HandleMessage(*message)) {
        QObject::customEvent(event);
    }
}

void UpgradeFlow::StartUpgradeCheck() {
    // A second request while a check runs is ignored, so only one busy window and one worker exist
    // at a time.
    if (updateWorker_.Running()) {
        return;
    }
    // Resetting first destroys any earlier busy window before the new one is made.
    busy_.reset();
    busy_ = std::make_unique<BusyWindow>(nullptr);
    // The busy window has no parent, so it is placed by hand over the middle of the main window,
    // which is disabled meanwhile.
    busy_->move(window_->geometry().center() - busy_->rect().center());
    busy_->show();
    window_->setEnabled(false);
    // The worker gets this flag's address; OnUpgradeCheckDone re-enables the window only if the
    // flag still reads 1.
    reenable_ = 1;
    UpdateCheckRequest request;
    request.window = target_.get();
    request.reenable = &reenable_;
    request.initialDelay = std::chrono::milliseconds(updateCheckDelayMs_);
    // The firmware version is read by the worker itself when it asks for it, not when the request
    // is built.
    request.firmwareVersion = [] { return GetFirmwareVersion(); };
    updateWorker_.Start([request = std::move(request)] { UpdateCheckThread(request); });
}

void UpgradeFlow::OnUpgradeCheckDone(uint64_t outcome) {
    // Joining first makes sure the worker has finished before its busy window and its flag are
    // used here.
    updateWorker_.Join();
    busy_.reset();
    // When the flag no longer reads 1, the window stays disabled and is only raised, leaving it to
    // whatever step follows to bring it back.
    if (reenable_.load() == 1) {
        ComeBack();
    } else {
        window_->raise();
    }
    // The busy window alone would vanish without a word when there is nothing to offer.
    if (outcome == kUpdateCheckUpToDate) {
        ShowMessage(NamedString("UpgradeUpToDate"), MB_OK);
    } else if (outcome == kUpdateCheckUnreachable) {
        ShowMessage(NamedString("UpgradeUnreachable"), MB_OK | MB_ICONEXCLAMATION);
    }
}

void UpgradeFlow::OfferProgramUpgrade() {
    if (ShowMessageId(Str::ProgramTooOld, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        DownloadAndStartSetup();
    }
}

int UpgradeFlow::RunDownload(const std::vector<std::string>& urls,
                             const std::vector<std::string>& destinations,
                             const std::string& statusText) {
    // When downloadRunner_ is set it replaces the dialog entirely, and its return code is passed
    // on unchanged.
    if (downloadRunner_) {
        return downloadRunner_(urls, destinations, statusText);
    }
    // Not owned by the main window, which is disabled while the download runs. Without a factory
    // of its own the dialog fetches over the program's download stream.
    DownloadDialog dialog(urls, destinations, statusText, transferFactory_, nullptr);
    return dialog.Run();
}

int UpgradeFlow::RunDownloadForCore(const std::vector<std::string>& urls,
                                    const std::vector<std::string>& destinations,
                                    const std::string& statusText) {
    // Only kOk becomes IDOK; cancel, failure or any other code becomes IDCANCEL.
    return RunDownload(urls, destinations, statusText) == DownloadDialog::kOk ? IDOK : IDCANCEL;
}

void UpgradeFlow::DownloadAndStartSetup() {
    SetupLaunchResult result = LaunchSetupFromVersionInfo(
        [this](const std::vector<std::string>& urls, const std::vector<std::string>& destinations,
               const std::string& statusText) {
            return RunDownloadForCore(urls, destinations, statusText);
        });
    // Only a started setup ends the main dialog with result 1; any other result leaves the window
    // as it was.
    if (result == SetupLaunchResult::Started) {
        setupStarted_ = true;
        window_->done(1);
    }
}

void UpgradeFlow::DownloadAndFlashFirmware() {
    // Every path that does not start a flash reaches ComeBack below: a cancelled save dialog, no
    // interaction installed, a failed fetch or a refused start.
    window_->setEnabled(false);
    bool started = false;
    FileDialogRequest request;
    request.defaultExtension = "kxu";
    request.filter = NamedString("FirmwareFileFilter");
    // The save dialog opens on the default firmware file name inside the program folder.
    request.initialPath = ProgramDirectory + kDefaultFirmwareFileName;
    request.promptOverwrite = true;
    Interaction* interaction = CurrentInteraction();
    std::optional<std::string> chosen =
        interaction != nullptr ? interaction->SaveFile(request) : std::nullopt;
    if (chosen && !chosen->empty()) {
        // Only a file the maker signed reaches the flash; it is flashed from the checked copy.
        FirmwareDownload download;
        const std::string url = TheVersionInfo().firmwareLocation;
        const uint32_t version = TheVersionInfo().currentFirmwareVersion;
        auto run = [this](const std::vector<std::string>& urls,
                          const std::vector<std::string>& destinations,
                          const std::string& statusText) {
            return RunDownloadForCore(urls, destinations, statusText);
        };
        // The chosen path is where the download goes, but the flash reads VerifiedPath, not the
        // chosen path.
        if (download.Fetch(url, version, *chosen, run) == FirmwareDownloadResult::kReady) {
            started = StartFlash(download.VerifiedPath());
        }
    }
    if (!started) {
        ComeBack();
    }
}

bool UpgradeFlow::ReadAndFlashFirmware(const std::string& path) {
    // A disabled window means another cartridge or upgrade step holds it, so the request is
    // refused without emitting FirmwareFlashEnded.
    if (!window_->isEnabled()) {
        return false;  // one cartridge operation at a time
    }
    return StartFlash(path);
}

bool UpgradeFlow::StartFlash(const std::string& path) {
    // While a flash runs, a second one returns false without emitting a signal.
    if (flashWorker_.Running()) {
        return false;
    }
    // The flash's end reaches this flow as its outcome, through the worker; no completion
    // message is needed.
    FirmwareFlashStart start;
    start.askVersion = true;
    // The callback opens the progress dialog, posts the "reading" text to it, and returns its
    // target so progress messages reach that dialog.
    start.openProgress = [this]() -> MessageTarget* {
        OpenProgress();
        PostProgressText(progress_->Target().get(), LoadString(Str::ReadingCodes));
        return progress_->Target().get();
    };
    FirmwareFlashOutcome notStarted;
    const bool started = kx::ReadAndFlashFirmware(
        path, start,
        [this](std::function<FirmwareFlashOutcome()> job) {
            flashWorker_.Run(std::move(job), [this](const FirmwareFlashOutcome& outcome) {
                OnFlashEnded(outcome);
            });
        },
        &notStarted);
    // When the flash never starts, the outcome filled into notStarted is emitted so listeners
    // still get an end.
    if (!started) {
        emit FirmwareFlashEnded(notStarted);
    }
    return started;
}

void UpgradeFlow::OnFlashEnded(const FirmwareFlashOutcome& outcome) {
    // The progress dialog goes before the window is enabled and raised, and the outcome is emitted
    // last.
    CloseProgress();
    ComeBack();
    emit FirmwareFlashEnded(outcome);
}

void UpgradeFlow::OnFirmwareDoneMessage() {
    // The Parts' completion message carries no outcome; a flash of this flow ends through its
    // worker. Alone, it only brings the window back when nothing runs.
    if (!flashWorker_.Running()) {
        CloseProgress();
        ComeBack();
    }
}

void UpgradeFlow::OpenProgress() {
    // Any earlier progress dialog is destroyed before the new one is made; the new one has no
    // parent and is centred on the main window.
    progress_.reset();
    progress_ =
        std::make_unique<ProgressDialog>(FromCore(NamedString("AppProgressTitle")), nullptr);
    progress_->move(window_->geometry().center() - progress_->rect().center());
    window_->setEnabled(false);
}

void UpgradeFlow::CloseProgress() {
    progress_.reset();
}

void UpgradeFlow::ComeBack() {
    window_->setEnabled(true);
    window_->raise();
    window_->activateWindow();
}

}  // namespace kx
