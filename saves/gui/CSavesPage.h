#pragma once
// The saves view: six command buttons on the left and, in the frame on the right, one source page
// at a time: the PC database of saves (1) or the online saves search (2). The buttons change
// meaning with the source: restore the selected save to the cartridge or download the checked
// online saves, delete, send by mail or to a folder, import save files, visit the web site. The
// cartridge operations run on worker threads and end with WM_WORKER_DONE back to this page.
//
// What the main window calls: SetMainWindow once, ShowSource for its source buttons,
// StartCartridgeBackup for its cartridge button, SetOnlineResults from its 0x8100/0x8101
// handler, UpdateButtonHover from its 50 ms timer, RefreshSaves after it imported a dropped file.

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"
#include "res/ControlIds.h"
#include "saves/SaveStore.h"
#include "ui/gui/GuiWorker.h"

namespace kx {

class CPropPageSavesOnline;
class CPropPageSavesPCDatabase;
class CSkinButton;
class DeviceLink;
class DownloadTransfer;
class ProgressDialog;
class QtMessageTarget;

struct RestoreReport;

class CSavesPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSourcePcDatabase = 1;
    static constexpr int kSourceOnline = 2;

    // Command buttons by control id.
    static constexpr int kBackupSelected = Ctl::TransferChecked;  // restore (1) / download (2)
    static constexpr int kDeleteChecked = Ctl::DeleteChecked;
    static constexpr int kSendChecked = Ctl::SendChecked;
    static constexpr int kGetFromCart = Ctl::ManualEntry;  // blank and disabled for good
    static constexpr int kImportSaves = Ctl::Import;
    static constexpr int kWebSite = Ctl::WebSite;

    // Worker completion codes (wParam of WM_WORKER_DONE).
    static constexpr uint64_t kRestoreDone = 4098;
    static constexpr uint64_t kBackupDone = 4099;

    // pcStore null: the process's PC store.
    explicit CSavesPage(QWidget* parent = nullptr, SaveStore* pcStore = nullptr);
    ~CSavesPage() override;

    // The window that is disabled while a cartridge operation runs and that receives the online
    // search's messages. Without one, the page's own top-level window is disabled.
    void SetMainWindow(QWidget* mainWindow, MessageTarget* mainWindowTarget);

    void ShowSource(int source);
    int SavesSource() const { return source_; }

    // The main window's cartridge button in the saves view: starts the backup of the game
    // cartridge's save into the PC store (progress window, main window disabled) and shows the
    // PC database; WM_WORKER_DONE 4099 ends it.
    void StartCartridgeBackup();
    // The main window's rebuild of the online results (under the search's results lock).
    void SetOnlineResults(const SaveStore& results);
    // A running search's message (the main window holds the results lock): the online page
    // takes what was added since it last took, rows appended; the final message sorts and
    // fills it whole once when it is shown.
    void TakeOnlineResults(const SaveStore& results, const std::vector<uint32_t>& addedTo,
                           uint64_t generation, bool final);
    // The main window's 50 ms timer: hover looks of the buttons (and of the Search button while
    // the online source is shown).
    void UpdateButtonHover();
    // Re-sorts the PC store and rebuilds the PC database page's lists when it is shown.
    void RefreshSaves();

    // Where the workers post their completion.
    MessageTarget* Target() const;
    // The transfer the download dialog fetches online saves with.
    // (The download dialog's DownloadTransferFactory, spelled out so that this header does not
    // pull in the dialog's progress record.)
    void SetDownloadTransferFactory(std::function<std::unique_ptr<DownloadTransfer>()> factory) {
        transfers_ = std::move(factory);
    }
    // The link the workers use; null (the default) is the process's link.
    void SetDeviceLink(DeviceLink* link) { link_ = link; }

    // Command handlers by button id.
    void OnCommand(int id);

    SaveStore& PcStore() { return pcStore_; }
    SaveStore& OnlineStore() { return onlineStore_; }
    CPropPageSavesPCDatabase* PcDatabasePage() const { return pcPage_; }
    CPropPageSavesOnline* OnlinePage() const { return onlinePage_; }
    CSkinButton* Button(int id) const;
    ProgressDialog* Progress() const { return progress_.get(); }
    bool WorkerRunning() const { return progress_ != nullptr; }
    // The last restore read the save back and found it equal to what was written.
    bool LastRestoreVerified() const;
    const std::string& ImportInitialName() const { return importInitialName_; }

  protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void RestoreSelected();
    void DownloadChecked();
    void DeleteChecked();
    void SendChecked();
    void ImportSaves();
    void OnWorkerDone(uint64_t code);
    // The progress window and the disabled main window of a cartridge operation.
    void BeginWorker(int textId);
    void EndWorker();
    QWidget* WindowToDisable();
    void RegisterTooltips(int source);

    SaveStore& pcStore_;
    SaveStore onlineStore_;
    int source_ = kSourcePcDatabase;
    CPropPageSavesPCDatabase* pcPage_;
    CPropPageSavesOnline* onlinePage_;
    std::map<int, CSkinButton*> buttons_;
    QPixmap viewHeader_;
    std::string importInitialName_;
    std::shared_ptr<QtMessageTarget> target_;
    std::unique_ptr<ProgressDialog> progress_;
    std::shared_ptr<MessageTarget> progressTarget_;
    // What the last restore kept and found on reading back; shared with its thread.
    std::shared_ptr<RestoreReport> restoreReport_;
    QWidget* mainWindow_ = nullptr;
    QWidget* disabled_ = nullptr;
    uint64_t messagesAtStart_ = 0;  // MessagesShown() when the cartridge operation began
    DeviceLink* link_ = nullptr;
    std::function<std::unique_ptr<DownloadTransfer>()> transfers_;
    // Last: the cartridge operation's thread ends before the page's stores and targets go.
    GuiWorker worker_{this};
};

}  // namespace kx
