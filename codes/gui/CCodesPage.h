#pragma once
// The codes view of the main window: six command buttons on the left and, in the frame beside
// them, one of three sources: the cartridge (0), the PC database (1) or the online search (2).
// The buttons act on the checked cheats of the shown source; commands that change the
// cartridge's list end in the code-list write worker, whose completion comes back here.
//
// The main window's part: construct it as a child, give it the main window and the target of
// the online search's messages (SetMainWindow), call ShowSource() from the source buttons,
// UpdateButtonHover() from its 50 ms timer, and SetOnlineResults() from its 0x8100 / 0x8101
// handler.

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codes/CodesCommands.h"
#include "res/ControlIds.h"

namespace kx {

class CSkinButton;
class CPropPageCodesKobaltrix;
class CPropPageCodesPCDatabase;
class CPropPageCodesOnline;
class MessageTarget;
class QtMessageTarget;
class DeviceLink;
struct CodeListOutcome;

class CCodesPage : public QWidget {
    Q_OBJECT
  public:
    enum ButtonId : int {
        kTransferButton = Ctl::TransferChecked,  // Backup / Restore / Download Checked
        kDeleteButton = Ctl::DeleteChecked,
        kSendButton = Ctl::SendChecked,
        kManualEntryButton = Ctl::ManualEntry,
        kImportButton = Ctl::Import,
        kWebSiteButton = Ctl::WebSite,
    };

    // The view is as large as the main window's page frame; the main window places it there.
    // Shows the start source, the PC database.
    explicit CCodesPage(QWidget* mainWindow);
    ~CCodesPage() override;

    // The window disabled while a code-list worker runs and raised afterwards, and the receiver
    // of the online search's messages. Either may be null.
    void SetMainWindow(QWidget* window, MessageTarget* searchMessages);
    // The link the code-list workers use; null (the default) is the process's own.
    void SetDeviceLink(DeviceLink* link);

    void ShowSource(int source);
    int CodesSource() const { return source_; }

    // The main window's 50 ms tick: hover looks of the buttons (and of Search on the online
    // source).
    void UpdateButtonHover();

    // The online results: replaced by the search's results (the main window holds the results
    // lock for a partial rebuild), then the online page refilled when it is shown. With the
    // results' generation, only what the search added since the last call is copied.
    void SetOnlineResults(const CodeLibrary& results, uint64_t generation = 0);
    // A running search's message (the main window holds the results lock): the online page
    // takes what was added since it last took (see CPropPageCodesOnline::TakeResults), rows
    // appended when it is shown; the final message sorts and fills it whole once.
    void TakeOnlineResults(const CodeLibrary& results, const std::vector<uint32_t>& addedTo,
                           uint64_t generation, bool final);
    // For a caller that fills OnlineResults() itself: refill the online page when it is shown.
    void OnlineResultsChanged();
    CodeLibrary& OnlineResults();

    // The write of the view's own commands.
    void StartCartWrite();

    // The Enter key: a search on the online source, nothing elsewhere.
    void OnOK();

    CSkinButton* Button(int id) const;
    CPropPageCodesKobaltrix* CartridgePage() const { return cartridge_; }
    CPropPageCodesPCDatabase* PcDatabasePage() const { return pcDatabase_; }
    CPropPageCodesOnline* OnlinePage() const { return online_; }
    QWidget* CurrentPage() const;
    const std::string& RememberedCodeFileName() const { return rememberedName_; }
    // The bitmap ids the transfer button shows now (normal, hover, pressed).
    std::array<int, 3> TransferBitmaps() const { return transferBitmaps_; }

    // WM_WORKER_DONE, the Parts' completion message: brings the windows back without words.
    void OnWorkerDone(uint64_t code);
    // A code-list worker's outcome, on the GUI thread.
    void OnCodeListEnded(bool write, const CodeListOutcome& outcome);

  signals:
    // The view shows another source of its own accord (a restore that reads the cartridge
    // first): the main window lights that source's button. Without a receiver the view switches
    // itself.
    void SourceRequested(int source);

  protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void CreateButtons();
    void OnButton(int id);
    void Apply(const CodesCommandEffects& effects);
    CodesLibraries Libraries();
    void RaiseMainWindow();
    // The windows after a code-list transfer; false when a held-back write goes on as a read.
    bool EndCodeListWork(bool write);
    void ReadCartridgeThenRestore();

    int source_ = kCodesSourcePcDatabase;
    std::vector<CSkinButton*> buttons_;
    CPropPageCodesKobaltrix* cartridge_;
    CPropPageCodesPCDatabase* pcDatabase_;
    CPropPageCodesOnline* online_;
    std::shared_ptr<QtMessageTarget> target_;
    QWidget* mainWindow_ = nullptr;
    std::string rememberedName_;
    std::array<int, 3> transferBitmaps_{190, 189, 188};
    // A write of the cartridge's list started by the view's own commands is running: its end
    // is told even when it went through.
    bool viewWrite_ = false;
    // A "Restore Checked" waits for the cartridge's list being read.
    bool restoreAfterRead_ = false;
};

}  // namespace kx
