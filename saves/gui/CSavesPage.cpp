/*
 * Builds the saves view's button column and its two source pages, switches between the pages, and
 * routes each button to a command on the PC store or on the online results. Cartridge restore and
 * backup run through worker_. BeginWorker opens the progress window and disables a window. While
 * progress_ is set, a second operation is refused. The operation ends through the outcome callback
 * or a WM_WORKER_DONE message, both of which reach EndWorker. The other commands run in place,
 * report through DoneNotice and rebuild the PC lists when the store may have changed.
 */
#include "saves/gui/CSavesPage.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>

#include "link/SaveTransfer.h"
#include "online/Internet.h"
#include "online/OnlineSearch.h"
#include "online/gui/DownloadDialog.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "platform/Interaction.h"
#include "platform/MailSession.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "res/BitmapIds.h"
#include "res/Constants.h"
#include "res/Strings.h"
#include "saves/SavesCommands.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "saves/gui/CPropPageSavesPCDatabase.h"
#include "saves/gui/SavesLayout.h"
#include "ui/gui/AddToolTip.h"
#include "ui/gui/BrowserLink.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/DoneNotice.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {
namespace {

// One row of the button table: the control id, the slot that ButtonSlot turns into a place in the
// left column, the normal, hover and pressed bitmap ids (a normal of 0 means a blank button), and
// the named string of the caption.
struct ButtonSpec {
    int id;
    int slot;  // after 1020 and 1021 swapped places
    int normal, hover, pressed;
    const char* caption;
};

// 1020 ("Get From Cart") has no bitmaps: it stays a blank, disabled slot.
constexpr ButtonSpec kButtons[] = {
    {CSavesPage::kBackupSelected, 0, 190, 189, 188, "SavesCaptionRestore"},
    {CSavesPage::kDeleteChecked, 1, 193, 192, 191, "SavesCaptionDelete"},
    {CSavesPage::kSendChecked, 2, 212, 211, 210, "SavesCaptionSend"},
    {CSavesPage::kGetFromCart, 4, 0, 0, 0, nullptr},
    {CSavesPage::kImportSaves, 3, 260, 261, 262, "ImportSaves"},
    {CSavesPage::kWebSite, 5, 207, 214, 213, "SavesCaptionWebSite"},
};

}  // namespace

// A null pcStore binds the page to PcSaveStore() for the page's whole life, since pcStore_ is a
// reference.
CSavesPage::CSavesPage(QWidget* parent, SaveStore* pcStore)
    : QWidget(parent),
      pcStore_(pcStore ? *pcStore : PcSaveStore()),
      importInitialName_(DocumentsDirectory() + "*.*"),
      target_(QtMessageTarget::Create(this)) {
    setFixedSize(SavesLayout::kPage.size());
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Saves view"));
    viewHeader_ = Skin::Bitmap(Bmp::SavesViewHeader);

    // The buttons must exist before ShowSource below, which fetches them with Button() and uses
    // them without a null test. Only the kGetFromCart row has a normal of 0, so it alone is left
    // blank and disabled. Example: the Import row has slot 3, so ButtonSlot(3) gives y = 32 + 3 *
    // 34 = 134, a 113 x 24 rect at x 4.
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new CSkinButton(this, spec.id);
        button->setGeometry(SavesLayout::ButtonSlot(spec.slot));
        if (spec.normal != 0) {
            button->SetBitmaps(spec.normal, spec.hover, spec.pressed);
            button->SetState(1, false);
            button->setText(FromCore(NamedString(spec.caption)));
        } else {
            button->SetState(0, false);
            button->setEnabled(false);
        }
        const int id = spec.id;
        // The id is copied into the lambda, so each button reaches OnCommand with its own id.
        connect(button, &CSkinButton::clicked, this, [this, id] { OnCommand(id); });
        buttons_[spec.id] = button;
    }

    // Both pages share the one frame and start hidden; ShowSource then shows the one named by
    // source_, which is still its default, the PC database.
    pcPage_ = new CPropPageSavesPCDatabase(pcStore_, this);
    pcPage_->setGeometry(SavesLayout::kFrame);
    pcPage_->hide();
    onlinePage_ = new CPropPageSavesOnline(onlineStore_, this);
    onlinePage_->setGeometry(SavesLayout::kFrame);
    onlinePage_->hide();
    ShowSource(source_);
}

// If a running operation still has a window disabled, that window is enabled again, unless it is
// this page's own top-level window.
CSavesPage::~CSavesPage() {
    target_->Detach();
    if (disabled_ != nullptr && disabled_ != window()) {
        disabled_->setEnabled(true);
    }
}

void CSavesPage::SetMainWindow(QWidget* mainWindow, MessageTarget* mainWindowTarget) {
    mainWindow_ = mainWindow;
    onlinePage_->SetMainWindowTarget(mainWindowTarget);
}

MessageTarget* CSavesPage::Target() const {
    return target_.get();
}

// An unknown id gives null; the calls in this file pass only ids from kButtons.
CSkinButton* CSavesPage::Button(int id) const {
    auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second;
}

// The Import, Get From Cart and Web Site tips are set on every call; the remaining tips are set
// for the controls of the source being shown.
void CSavesPage::RegisterTooltips(int source) {
    AddToolTip(Button(kImportSaves), Str::ImportSavesTip);
    AddToolTip(Button(kGetFromCart), Str::GetFromCartTip);
    AddToolTip(Button(kWebSite), Str::WebSiteTip);
    if (source == kSourcePcDatabase) {
        AddToolTip(Button(kDeleteChecked), Str::DeleteCheckedSavesTip);
        AddToolTip(Button(kSendChecked), Str::SendCheckedSavesTip);
        AddToolTip(Button(kBackupSelected), Str::RestoreSelectedSaveTip);
        AddToolTip(pcPage_->SavesList(), Str::PcSavesTip);
        AddToolTip(pcPage_->GamesList(), Str::PcSaveGamesTip);
    } else {
        AddToolTip(Button(kBackupSelected), Str::DownloadCheckedSavesTip);
        AddToolTip(onlinePage_->SavesList(), Str::OnlineSavesTip);
        AddToolTip(onlinePage_->GamesList(), Str::OnlineSaveGamesTip);
        AddToolTip(onlinePage_->SearchButton(), Str::SearchSavesTip);
        AddToolTip(onlinePage_->SearchField(), Str::SearchSavesTextTip);
    }
}

// Any value other than 1 or 2 is ignored and leaves the page as it was. The old page is hidden
// before the new one is shown in the frame.
void CSavesPage::ShowSource(int source) {
    if (source != kSourcePcDatabase && source != kSourceOnline) {
        return;
    }
    QWidget* shown = source == kSourcePcDatabase ? static_cast<QWidget*>(pcPage_) : onlinePage_;
    QWidget* hidden = source == kSourcePcDatabase ? static_cast<QWidget*>(onlinePage_) : pcPage_;
    hidden->hide();
    shown->setGeometry(SavesLayout::kFrame);
    shown->show();
    RegisterTooltips(source);
    source_ = source;

    // The one backup button restores on the PC database and downloads on the online source, so its
    // bitmaps and caption are switched here to match.
    CSkinButton* backup = Button(kBackupSelected);
    if (source == kSourcePcDatabase) {
        backup->SetBitmaps(Bmp::RestoreNormal, Bmp::RestoreHover, Bmp::RestorePressed);
        backup->setText(FromCore(NamedString("SavesCaptionRestore")));
    } else {
        backup->SetBitmaps(Bmp::DownloadNormal, Bmp::DownloadHover, Bmp::DownloadPressed);
        backup->setText(FromCore(NamedString("SavesCaptionDownload")));
    }
    Button(kSendChecked)->SetBitmaps(Bmp::SendNormal, Bmp::SendHover, Bmp::SendPressed);
    // Delete, Send and Import are enabled only for the PC database.
    const bool pc = source == kSourcePcDatabase;
    Button(kDeleteChecked)->setEnabled(pc);
    Button(kSendChecked)->setEnabled(pc);
    Button(kImportSaves)->setEnabled(pc);

    // The shown page's OnShow runs on every switch, so its lists are rebuilt each time.
    if (pc) {
        pcPage_->OnShow();
    } else {
        onlinePage_->OnShow();
    }
    update();
}

void CSavesPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Skin::WindowColor());
    // The view header is drawn cropped to its left 124 pixels at full height; the page header at
    // (130, 0) follows source_.
    Skin::DrawPart(painter, SavesLayout::kViewHeader, viewHeader_,
                   QRect(0, 0, SavesLayout::kViewHeaderWidth, Skin::SizeOf(viewHeader_).height()));
    if (source_ == kSourcePcDatabase) {
        painter.drawPixmap(SavesLayout::kPageHeader, Skin::Bitmap(Bmp::PcSavesHeader));
    } else {
        painter.drawPixmap(SavesLayout::kPageHeader, Skin::Bitmap(Bmp::OnlineSavesHeader));
    }
}

// Focus given to the page is passed on to the games list of the source being shown.
void CSavesPage::focusInEvent(QFocusEvent*) {
    if (source_ == kSourcePcDatabase) {
        pcPage_->GamesList()->setFocus();
    } else {
        onlinePage_->GamesList()->setFocus();
    }
}

void CSavesPage::UpdateButtonHover() {
    for (const auto& [id, button] : buttons_) {
        // kGetFromCart is skipped because it was never given bitmaps to hover between.
        if (id != kGetFromCart) {
            button->UpdateHover();
        }
    }
    if (source_ == kSourceOnline) {
        onlinePage_->SearchButton()->UpdateHover();
    }
}

void CSavesPage::RefreshSaves() {
    pcPage_->RefreshSaves();
}

void CSavesPage::SetOnlineResults(const SaveStore& results) {
    onlinePage_->SetResults(results);
}

void CSavesPage::TakeOnlineResults(const SaveStore& results, const std::vector<uint32_t>& addedTo,
                                   uint64_t generation, bool final) {
    onlinePage_->TakeResults(results, addedTo, generation);
    // Every message hands its rows to the online page. Only the final message fills the lists, and
    // only when that page is visible.
    if (final && onlinePage_->isVisible()) {
        onlinePage_->Fill();
    }
}

void CSavesPage::OnCommand(int id) {
    switch (id) {
        case kBackupSelected:
            if (source_ == kSourcePcDatabase) {
                RestoreSelected();
            } else {
                DownloadChecked();
            }
            break;
        case kDeleteChecked:
            DeleteChecked();
            break;
        case kSendChecked:
            SendChecked();
            break;
        case kImportSaves:
            ImportSaves();
            break;
        case kWebSite:
            OpenInBrowser(QUrl(QString::fromLatin1(kWebSiteAddress)), "WebSiteNoBrowser");
            break;
        default:  // 1020 does nothing
            break;
    }
}

// Without SetMainWindow, the page's own top-level window is the one disabled.
QWidget* CSavesPage::WindowToDisable() {
    return mainWindow_ != nullptr ? mainWindow_ : window();
}

// progress_ set here is the mark that RestoreSelected and StartCartridgeBackup test. The disabled
// window is kept in disabled_ so that EndWorker and the destructor enable that same window.
void CSavesPage::BeginWorker(int textId) {
    progress_ = std::make_unique<ProgressDialog>(FromCore(LoadString(textId)));
    progressTarget_ = progress_->Target();
    progressTarget_->Post(WindowMessage{WM_PROGRESS_TEXT, 0, 0, LoadString(textId)});
    disabled_ = WindowToDisable();
    disabled_->setEnabled(false);
}

// A second call finds disabled_ null and only resets pointers that are already empty.
void CSavesPage::EndWorker() {
    if (disabled_ != nullptr) {
        disabled_->setEnabled(true);
        disabled_ = nullptr;
    }
    progress_.reset();
    progressTarget_.reset();
}

// False before any restore has ended, and again from the start of each new restore, since
// RestoreSelected clears lastRestore_.
bool CSavesPage::LastRestoreVerified() const {
    return lastRestore_ && lastRestore_->check == RestoreCheck::Matched;
}

void CSavesPage::RestoreSelected() {
    if (progress_) {
        return;  // one cartridge operation at a time
    }
    BeginWorker(Str::RestoringSaves);
    SaveRestoreParams params;
    params.progress = progressTarget_.get();
    // The game and the save come from the current selections of the PC page's lists, not from
    // their check boxes.
    params.gameIndex = pcPage_->GamesList()->GetCurSel();
    params.saveIndex = pcPage_->SavesList()->GetCurSel();
    params.store = &pcStore_;
    params.link = link_;
    // The cartridge's previous save joins the store the restore reads from; the page leaves
    // the store alone until the restore's outcome arrives.
    params.backupFirst = BackupBeforeRestoreSetting();
    params.keepStore = &pcStore_;
    params.verify = VerifyAfterRestoreSetting();
    lastRestore_.reset();
    // The job keeps the progress target alive until its thread has ended; a page closed
    // meanwhile waits for it and is told nothing.
    worker_.Run([params, progress = progressTarget_] { return SaveRestoreWorker(params); },
                [this](const SaveRestoreOutcome& outcome) { OnRestoreEnded(outcome); });
}

// The same busy test as the restore: a click while an operation runs is ignored and no message is
// shown.
void CSavesPage::StartCartridgeBackup() {
    if (progress_) {
        return;
    }
    BeginWorker(Str::BackingUpSaves);
    SaveBackupParams params;
    params.progress = progressTarget_.get();
    params.store = &pcStore_;
    params.link = link_;
    worker_.Run([params, progress = progressTarget_] { return SaveBackupWorker(params); },
                [this](const SaveBackupOutcome& outcome) { OnBackupEnded(outcome); });
    // The PC database is shown while the backup runs; EndBackup refreshes it and shows it again
    // when the backup ends.
    ShowSource(kSourcePcDatabase);
}

void CSavesPage::DownloadChecked() {
    std::string folder = SavedGamesDirectory();
    SaveDownloadPlan plan = PlanOnlineSaveDownloads(onlineStore_, folder);
    // If nothing is checked, or the checked saves give no address, the command ends with no
    // message.
    if (plan.checkedCount == 0 || plan.urls.empty()) {
        return;
    }
    // The saves folder is created before the dialog opens. If that fails, the folder's path is
    // shown in the error and nothing is downloaded.
    if (!MakeSavedGamesDirectory()) {
        ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(), folder.c_str()),
                    MB_ICONEXCLAMATION);
        return;
    }
    DownloadDialog dialog(plan.urls, plan.destinations, LoadString(Str::DownloadingSaves),
                          transfers_, this);
    dialog.SetConnectivityCheck([] { return InternetAutodial() && InternetConnected(); });
    // On kOk, the dialog's destinations replace the planned ones before the saves are added and
    // reported. On any other result, AddCompletedDownloads gets the index the dialog stopped at
    // and whether the user cancelled, and no notice is shown.
    if (dialog.Run() == DownloadDialog::kOk) {
        plan.destinations = dialog.Destinations();
        DoneNotice::Tell(this, AddDownloadedSaves(pcStore_, plan));
    } else {
        AddCompletedDownloads(pcStore_, plan, static_cast<size_t>(dialog.CurrentIndex()),
                              dialog.CancelledByUser());
    }
}

void CSavesPage::DeleteChecked() {
    if (source_ != kSourcePcDatabase) {
        return;
    }
    const SavesCommandOutcome outcome = DeleteCheckedSavesAsked(pcStore_);
    // The lists are rebuilt only when the outcome is Done, but the notice is given for every
    // outcome.
    if (outcome.Done()) {
        RefreshSaves();
    }
    DoneNotice::Tell(this, outcome);
}

void CSavesPage::SendChecked() {
    // The checked paths are gathered before the source test. With none checked, or on the online
    // source, no menu appears.
    std::vector<std::string> paths = CheckedSavePaths(pcStore_);
    if (source_ != kSourcePcDatabase || paths.empty()) {
        return;
    }
    int command = ShowSendMenu();
    if (command == kSendByEmail) {
        MailMessage message;
        message.subject = LoadString(Str::SavesMailSubject);
        message.body = LoadString(Str::SavesMailBody);
        for (const std::string& path : paths) {
            message.attachments.push_back(MailAttachment{path, ""});
        }
        SavesWaitCursorPause(500, 0);
        SendMailWithAttachments(message, Str::CantOpenMail, MB_ICONEXCLAMATION);
        // After the mail is handed over, the main window is raised again; without SetMainWindow,
        // nothing is raised.
        if (mainWindow_ != nullptr) {
            mainWindow_->raise();
        }
    } else if (command == kSendToFile) {
        Interaction* interaction = CurrentInteraction();
        // If there is no current interaction, or no folder is chosen, nothing is sent.
        std::optional<std::string> folder =
            interaction != nullptr ? interaction->BrowseFolder("") : std::nullopt;
        if (folder) {
            DoneNotice::Tell(this, SendCheckedSavesToFolder(pcStore_, *folder));
        }
    }
}

void CSavesPage::ImportSaves() {
    Interaction* interaction = CurrentInteraction();
    if (source_ != kSourcePcDatabase || interaction == nullptr) {
        return;
    }
    FileDialogRequest request;
    request.defaultExtension = "qbs";
    request.filter = NamedString("SavesFileFilter");
    request.initialPath = importInitialName_;
    // Several files can be picked at once, starting from the documents folder with a *.* pattern
    // that the constructor sets; an empty pick ends the command.
    request.allowMultiple = true;
    request.promptOverwrite = true;
    std::vector<std::string> paths = interaction->OpenFiles(request);
    if (paths.empty()) {
        return;
    }
    const SavesCommandOutcome outcome = ImportSaveFiles(pcStore_, paths);
    SavesWaitCursorPause(300, 0);
    // The lists are rebuilt after every import, whatever its outcome.
    RefreshSaves();
    DoneNotice::Tell(this, outcome);
}

void CSavesPage::customEvent(QEvent* event) {
    // Only WM_WORKER_DONE is acted on; any other custom event is dropped.
    if (WindowMessage* message = AsWindowMessage(event)) {
        if (message->id == WM_WORKER_DONE) {
            OnWorkerDone(message->wParam);
        }
    }
}

// 4098 only ends the worker, and 4099 also refreshes and shows the PC database. Any other code
// only shows Str::InvalidUsbFinished and leaves the progress window and the disabled window as
// they are.
void CSavesPage::OnWorkerDone(uint64_t code) {
    // A completion message alone carries no outcome: the window comes back, and nothing is said.
    if (code == kRestoreDone) {
        EndWorker();
    } else if (code == kBackupDone) {
        EndBackup();
    } else {
        ShowMessageId(Str::InvalidUsbFinished);
    }
}

void CSavesPage::EndBackup() {
    // EndWorker runs first, so the window is enabled before the lists are rebuilt and the PC page
    // is shown.
    EndWorker();
    RefreshSaves();
    ShowSource(kSourcePcDatabase);
}

void CSavesPage::OnRestoreEnded(const SaveRestoreOutcome& outcome) {
    EndWorker();
    // The outcome is kept only after EndWorker; LastRestoreVerified reads it from here.
    lastRestore_ = std::make_shared<SaveRestoreOutcome>(outcome);
    if (!outcome.keptBackup.empty()) {
        RefreshSaves();  // the previous save is listed at once
    }
    DoneNotice::Tell(this, outcome);
}

void CSavesPage::OnBackupEnded(const SaveBackupOutcome& outcome) {
    EndBackup();
    // The notice comes after EndBackup has refreshed and shown the PC lists.
    DoneNotice::Tell(this, outcome);
}

}  // namespace kx
