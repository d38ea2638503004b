#pragma once
// The upgrade as the user meets it: the update check behind the main window's Upgrade button on
// its thread under the busy window, the firmware offer's download, check and flash under the
// progress window, and the program upgrade that the check or an online search asks for, whose
// setup is downloaded and started before the main window ends with 1. The work itself is the
// core's (online/UpdateCheck, FirmwareDownload, SetupLaunch; link/FirmwareUpgrade); this class
// keeps the windows over it. The main window owns it, is disabled while it runs and hands it the
// upgrade messages that reach the window.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/DownloadTransfer.h"
#include "platform/MessageTarget.h"
#include "platform/Outcome.h"
#include "ui/gui/GuiWorker.h"

class QDialog;

namespace kx {

class BusyWindow;
class ProgressDialog;
class QtMessageTarget;
struct FirmwareFlashOutcome;

class UpgradeFlow : public QObject {
    Q_OBJECT
  public:
    // Runs the download dialog over one list; DownloadDialog::kOk or kCancel.
    using DownloadRunner = std::function<int(const std::vector<std::string>& urls,
                                             const std::vector<std::string>& destinations,
                                             const std::string& statusText)>;

    // window: the main window, disabled while the flow runs, the place its windows are centred
    // on, and ended with 1 once the setup runs.
    explicit UpgradeFlow(QDialog* window);
    ~UpgradeFlow() override;

    // The Upgrade button: the update check under the busy window (one at a time).
    void StartUpgradeCheck();
    // The firmware offer was accepted: ask where to keep the file, download it, check and flash.
    void DownloadAndFlashFirmware();
    // A firmware file opened by the user: checks it and starts the flash; false when no flash
    // started (also while the main window is busy with another cartridge operation).
    bool ReadAndFlashFirmware(const std::string& path);
    // This program is too old for the online database: offer the program upgrade (270).
    void OfferProgramUpgrade();
    // The program upgrade: download the setup and start it; the main window then ends with 1.
    void DownloadAndStartSetup();

    // Acts on an upgrade message (0x8102, 0x8109, 0x810A, 0x810B, 0x810C); false for any other.
    bool HandleMessage(const WindowMessage& message);

    // Seams for the few things that cannot run here, and for the tests.
    void SetDownloadRunner(DownloadRunner runner) { downloadRunner_ = std::move(runner); }
    void SetDownloadTransferFactory(DownloadTransferFactory factory) {
        transferFactory_ = std::move(factory);
    }
    void SetUpdateCheckDelay(int ms) { updateCheckDelayMs_ = ms; }

    // What the tests look at.
    bool FlashRunning() const { return flashWorker_.Running(); }
    bool UpgradeCheckRunning() const { return updateWorker_.Running(); }
    BusyWindow* Busy() const { return busy_.get(); }
    ProgressDialog* Progress() const { return progress_.get(); }
    bool SetupStarted() const { return setupStarted_; }

  signals:
    // A flash has ended, or a firmware file was refused before one started: the main window
    // says what the outcome says.
    void FirmwareFlashEnded(const kx::Outcome& outcome);

  protected:
    void customEvent(QEvent* event) override;

  private:
    void OnUpgradeCheckDone(uint64_t outcome);
    // The check and start of a flash, whoever asked for it.
    bool StartFlash(const std::string& path);
    void OnFlashEnded(const FirmwareFlashOutcome& outcome);
    void OnFirmwareDoneMessage();
    void OpenProgress();
    void CloseProgress();
    void ComeBack();
    int RunDownload(const std::vector<std::string>& urls,
                    const std::vector<std::string>& destinations, const std::string& statusText);
    // RunDownload in the terms of the core's downloads: IDOK or IDCANCEL.
    int RunDownloadForCore(const std::vector<std::string>& urls,
                           const std::vector<std::string>& destinations,
                           const std::string& statusText);

    QDialog* window_;
    std::shared_ptr<QtMessageTarget> target_;
    std::unique_ptr<BusyWindow> busy_;
    std::unique_ptr<ProgressDialog> progress_;
    std::atomic<int32_t> reenable_{0};
    bool setupStarted_ = false;
    int updateCheckDelayMs_ = 2000;
    DownloadRunner downloadRunner_;
    DownloadTransferFactory transferFactory_;
    // Last: their threads end before the windows and the flag they report to go away.
    GuiWorker updateWorker_{this};
    GuiWorker flashWorker_{this};
};

}  // namespace kx
