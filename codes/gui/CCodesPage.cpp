/*
 * The codes view: a column of six skin buttons beside three source pages (cartridge, PC database,
 * online), of which one shows at a time. A click goes through OnButton to a Run command with the
 * current libraries, and Apply then carries out the returned effects in their order. Reads and
 * writes of the cartridge list end either through the cartridge page's callback (OnCodeListEnded)
 * or through a WM_WORKER_DONE message (OnWorkerDone), and both paths pass through EndCodeListWork.
 * The flags restoreAfterRead_ and viewWrite_ tie a command to the later end of the transfer it
 * started.
 */
#include "codes/gui/CCodesPage.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMetaMethod>
#include <QPainter>
#include <QUrl>

#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "codes/gui/CodesSkinLayout.h"
#include "link/CodeListTransfer.h"
#include "platform/MessageBox.h"
#include "res/BitmapIds.h"
#include "res/Constants.h"
#include "res/Strings.h"
#include "ui/gui/AddToolTip.h"
#include "ui/gui/BrowserLink.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/DoneNotice.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {
namespace {

struct ButtonLayout {
    int id;
    int slot;  // of the left column, top to bottom
    // Bitmap ids of the button's three states, handed to SetBitmaps.
    int normal, hover, pressed;
    const char* captionKey;  // empty: the caption follows the source
};

// The transfer button has no caption key: ShowSource sets its caption, bitmaps and tooltip from
// kSourceLooks.
const ButtonLayout kButtons[] = {
    {CCodesPage::kTransferButton, 0, 190, 189, 188, ""},
    {CCodesPage::kDeleteButton, 1, 193, 192, 191, "CodesDeleteChecked"},
    {CCodesPage::kSendButton, 2, 212, 211, 210, "CodesSendChecked"},
    {CCodesPage::kManualEntryButton, 3, 198, 205, 204, "CodesManualEntry"},
    {CCodesPage::kImportButton, 4, 203, 202, 201, "ImportCodes"},
    {CCodesPage::kWebSiteButton, 5, 207, 214, 213, "CodesWebSite"},
};

struct SourceLook {
    int caption;
    std::array<int, 3> bitmaps;
    int tooltip;
    int cheatsTip;
    int gamesTip;
    int header;  // 0: the page draws its own
};

// Indexed by the source value, so the order must stay cartridge, PC database, online, as in
// CodesSource.
const SourceLook kSourceLooks[] = {
    {Str::BackupChecked,
     {Bmp::BackupNormal, Bmp::BackupHover, Bmp::BackupPressed},
     Str::BackupCheckedCodesTip,
     Str::CartCodesTip,
     Str::CartGamesTip,
     Bmp::CartCodesHeader},
    {Str::RestoreChecked,
     {Bmp::RestoreNormal, Bmp::RestoreHover, Bmp::RestorePressed},
     Str::RestoreCheckedCodesTip,
     Str::PcCodesTip,
     Str::PcCodeGamesTip,
     Bmp::PcCodesHeader},
    {Str::DownloadChecked,
     {Bmp::DownloadNormal, Bmp::DownloadHover, Bmp::DownloadPressed},
     Str::DownloadCheckedCodesTip,
     Str::OnlineCodesTip,
     Str::OnlineCodeGamesTip,
     Bmp::OnlineCodesHeader},
};

// The view's own header over the button column, in the look of the source headers beside it.
void DrawViewHeader(QPainter& painter) {
    // The gradient fills all but the bar's bottom two rows, which take the accent line; it fades
    // to the window colour over 500 pixels from the bar's left edge.
    const QRect bar = codeslayout::kViewHeader;
    const QColor accent(240, 170, 50);
    QLinearGradient strip(bar.left(), 0, bar.left() + 500, 0);
    strip.setColorAt(0, QColor(88, 73, 48));
    strip.setColorAt(1, Skin::WindowColor());
    painter.fillRect(bar.adjusted(0, 0, 0, -2), strip);
    painter.fillRect(QRect(bar.left(), bar.bottom() - 1, bar.width(), 2), accent);
    QFont font = Skin::Font(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(bar.adjusted(10, 0, -4, -2), Qt::AlignLeft | Qt::AlignVCenter,
                     FromCore(NamedString("Codes")));
}

}  // namespace

CCodesPage::CCodesPage(QWidget* mainWindow)
    : QWidget(mainWindow),
      target_(QtMessageTarget::Create(this)),
      rememberedName_(DefaultCodeFileName()) {
    setFixedSize(codeslayout::kPageSize);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Codes view"));
    CreateButtons();
    cartridge_ = new CPropPageCodesKobaltrix(this);
    pcDatabase_ = new CPropPageCodesPCDatabase(this);
    online_ = new CPropPageCodesOnline(this);
    // All three pages share the frame's geometry and start hidden; ShowSource shows one of them.
    for (QWidget* page : {static_cast<QWidget*>(cartridge_), static_cast<QWidget*>(pcDatabase_),
                          static_cast<QWidget*>(online_)}) {
        page->setGeometry(codeslayout::kFrame);
        page->hide();
    }
    // The end of each cartridge read or write reaches the view through this callback.
    cartridge_->SetWorkerEnded(
        [this](bool write, const CodeListOutcome& outcome) { OnCodeListEnded(write, outcome); });
    ShowSource(source_);
}

CCodesPage::~CCodesPage() {
    // A worker still running posts into nothing from here on, and is waited for before the
    // target and the cartridge list it uses go away.
    target_->Detach();
    cartridge_->JoinWorker();
}

void CCodesPage::CreateButtons() {
    for (const ButtonLayout& layout : kButtons) {
        auto* button = new CSkinButton(this, layout.id);
        button->setGeometry(codeslayout::ButtonSlot(layout.slot));
        button->SetBitmaps(layout.normal, layout.hover, layout.pressed);
        if (layout.captionKey[0] != '\0') {
            button->setText(FromCore(NamedString(layout.captionKey)));
        }
        button->SetState(1, false);
        const int id = layout.id;
        connect(button, &CSkinButton::clicked, this, [this, id] { OnButton(id); });
        buttons_.push_back(button);
    }
}

void CCodesPage::SetMainWindow(QWidget* window, MessageTarget* searchMessages) {
    mainWindow_ = window;
    cartridge_->SetMainWindow(window);
    online_->SetSearchTarget(searchMessages);
}

void CCodesPage::SetDeviceLink(DeviceLink* link) {
    cartridge_->SetDeviceLink(link);
}

// A linear search over the buttons; an unknown id gives nullptr, which ShowSource would
// dereference, so every id it asks for must be in kButtons.
CSkinButton* CCodesPage::Button(int id) const {
    for (CSkinButton* button : buttons_) {
        if (button->Id() == id) {
            return button;
        }
    }
    return nullptr;
}

// Any source other than the cartridge and online ones maps to the PC database page.
QWidget* CCodesPage::CurrentPage() const {
    switch (source_) {
        case kCodesSourceCartridge:
            return cartridge_;
        case kCodesSourceOnline:
            return online_;
        default:
            return pcDatabase_;
    }
}

void CCodesPage::ShowSource(int source) {
    // Sources out of range are ignored, which also keeps the kSourceLooks index in bounds.
    if (source < kCodesSourceCartridge || source > kCodesSourceOnline) {
        return;
    }
    AddToolTip(Button(kDeleteButton), Str::DeleteCheckedCodesTip);
    AddToolTip(Button(kImportButton), Str::ImportCodesTip);
    AddToolTip(Button(kSendButton), Str::SendCheckedCodesTip);
    AddToolTip(Button(kManualEntryButton), Str::ManualEntryTip);
    AddToolTip(Button(kWebSiteButton), Str::WebSiteTip);

    // The leaving page is found before source_ changes; only the online page needs Deactivate.
    QWidget* leaving = CurrentPage();
    if (source_ == kCodesSourceOnline) {
        online_->Deactivate();
    }
    leaving->hide();

    source_ = source;
    const SourceLook& look = kSourceLooks[source];
    CSkinButton* transfer = Button(kTransferButton);
    transfer->setText(FromCore(LoadString(look.caption)));
    transfer->SetBitmaps(look.bitmaps[0], look.bitmaps[1], look.bitmaps[2]);
    transferBitmaps_ = look.bitmaps;
    AddToolTip(transfer, look.tooltip);
    // On the online source these four buttons are disabled; only transfer and the web site button
    // stay usable.
    for (int id : {kDeleteButton, kSendButton, kManualEntryButton, kImportButton}) {
        Button(id)->setEnabled(source != kCodesSourceOnline);
    }

    QWidget* page = CurrentPage();
    // Focus given to the view is passed on to the page that shows.
    setFocusProxy(page);
    page->show();
    switch (source) {
        case kCodesSourceCartridge:
            cartridge_->Lists().SetToolTips(look.gamesTip, look.cheatsTip);
            cartridge_->Activate();
            break;
        case kCodesSourcePcDatabase:
            pcDatabase_->Lists().SetToolTips(look.gamesTip, look.cheatsTip);
            pcDatabase_->Activate();
            break;
        default:
            online_->Lists().SetToolTips(look.gamesTip, look.cheatsTip);
            AddToolTip(online_->SearchButton(), Str::SearchCodesTip);
            AddToolTip(online_->SearchField(), Str::SearchCodesTextTip);
            online_->Activate();
            break;
    }
    for (CSkinButton* button : buttons_) {
        button->update();
    }
    update();
}

void CCodesPage::UpdateButtonHover() {
    for (CSkinButton* button : buttons_) {
        button->UpdateHover();
    }
    if (source_ == kCodesSourceOnline) {
        online_->SearchButton()->UpdateHover();
    }
}

void CCodesPage::SetOnlineResults(const CodeLibrary& results, uint64_t generation) {
    online_->SetResults(results, generation);
    OnlineResultsChanged();
}

void CCodesPage::TakeOnlineResults(const CodeLibrary& results, const std::vector<uint32_t>& addedTo,
                                   uint64_t generation, bool final) {
    // Every batch is handed to the online page along with whether it shows; the list is refilled
    // only for the final batch, and only while the online source shows.
    const bool shown = source_ == kCodesSourceOnline;
    online_->TakeResults(results, addedTo, generation, shown);
    if (final && shown) {
        online_->Fill();
    }
}

void CCodesPage::OnlineResultsChanged() {
    if (source_ == kCodesSourceOnline) {
        online_->Fill();
    }
}

CodeLibrary& CCodesPage::OnlineResults() {
    return online_->Results();
}

CodesLibraries CCodesPage::Libraries() {
    // Only a CartListRead() of 1 counts as read; any other value counts as unread.
    return CodesLibraries{cartridge_->CartList(), cartridge_->CartListRead() == 1,
                          online_->Results()};
}

void CCodesPage::OnButton(int id) {
    // Taken fresh on each click, so the references always point at the lists the pages hold now.
    CodesLibraries libraries = Libraries();
    switch (id) {
        case kTransferButton:
            Apply(RunTransferChecked(source_, libraries));
            break;
        case kDeleteButton:
            Apply(RunDeleteChecked(source_, libraries));
            break;
        case kSendButton:
            Apply(RunSendChecked(source_, libraries, rememberedName_));
            break;
        case kManualEntryButton:
            Apply(RunManualEntry(source_, libraries));
            break;
        case kImportButton:
            Apply(RunImportCodes(source_, libraries, rememberedName_));
            break;
        case kWebSiteButton:
            OpenInBrowser(QUrl(QString::fromLatin1(kWebSiteAddress)), "WebSiteNoBrowser");
            break;
        default:
            break;
    }
}

void CCodesPage::Apply(const CodesCommandEffects& effects) {
    // Refreshes sort the cartridge list, so they all come before the write starts.
    if (effects.refreshCartridgePage) {
        cartridge_->Refresh();
    }
    if (effects.refreshPcDatabasePage) {
        pcDatabase_->Refresh();
    }
    if (effects.raiseMainWindow) {
        RaiseMainWindow();
    }
    // The PC database's part is told now; a write of the cartridge's list tells its own end.
    DoneNotice::Tell(this, effects.outcome);
    // The write comes last, because from then on only the write worker touches the cartridge list.
    if (effects.startCartWrite) {
        StartCartWrite();
    }
    // The read is started after the outcome is told, and the rest of the restore waits for the
    // read's end in OnCodeListEnded.
    if (effects.readCartThenRestore) {
        ReadCartridgeThenRestore();
    }
}

void CCodesPage::ReadCartridgeThenRestore() {
    // OnCodeListEnded checks this flag when the next read ends.
    restoreAfterRead_ = true;
    // Showing the cartridge source reads its list; the restore goes on once the read is done.
    if (isSignalConnected(QMetaMethod::fromSignal(&CCodesPage::SourceRequested))) {
        emit SourceRequested(kCodesSourceCartridge);
    } else {
        ShowSource(kCodesSourceCartridge);
    }
}

void CCodesPage::StartCartWrite() {
    // Marks the write as the view's own command, so that OnCodeListEnded tells its outcome even
    // when it succeeds.
    viewWrite_ = true;
    cartridge_->StartCartWriteWithText(Str::WritingCodesToDongle, true);
}

void CCodesPage::OnOK() {
    if (source_ == kCodesSourceOnline) {
        online_->Search();
    }
}

void CCodesPage::RaiseMainWindow() {
    if (mainWindow_ != nullptr) {
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}

void CCodesPage::OnWorkerDone(uint64_t code) {
    // A completion message alone carries no outcome: the windows come back, nothing is said.
    if (code != kCodeListReadDone && code != kCodeListWriteDone) {
        ShowMessageId(Str::InvalidUsbFinished);
        return;
    }
    EndCodeListWork(code == kCodeListWriteDone);
}

// Returns false when a write was held back and a read started in its place; the caller then says
// nothing, and the read's end comes back through OnCodeListEnded.
bool CCodesPage::EndCodeListWork(bool write) {
    cartridge_->CloseProgress();
    if (mainWindow_ != nullptr) {
        // Enabled again, the main window refreshes its statistics from the figures this
        // transfer left, failed or not.
        mainWindow_->setEnabled(true);
    }
    RaiseMainWindow();
    if (write && cartridge_->WriteHeldBack()) {
        // The list was not written and holds edits the cartridge does not: read what it holds.
        cartridge_->StartCartRead();
        return false;
    }
    // After a read the cartridge page always refreshes; after a write it refreshes only while the
    // cartridge source shows.
    if (!write || source_ == kCodesSourceCartridge) {
        cartridge_->Refresh();
    }
    return true;
}

void CCodesPage::OnCodeListEnded(bool write, const CodeListOutcome& outcome) {
    // Read before the reset, and the flag is cleared at the end of every write so that it cannot
    // carry over to the next one; the end of a read leaves it as it is.
    const bool viewWrite = write && viewWrite_;
    if (write) {
        viewWrite_ = false;
    }
    if (!EndCodeListWork(write)) {
        return;
    }
    // restoreAfterRead_ is cleared before Apply, so a second read does not run the restore again.
    if (!write && restoreAfterRead_) {
        // The read a "Restore Checked" waited for: the restore goes on, or says why it cannot.
        restoreAfterRead_ = false;
        CodesLibraries libraries = Libraries();
        Apply(RunRestoreAfterRead(libraries));
        return;
    }
    // A write the page's own edits started says nothing when it went through; every refusal
    // or failure is told.
    if (outcome.Done() && !viewWrite) {
        return;
    }
    DoneNotice::Tell(this, outcome);
}

void CCodesPage::customEvent(QEvent* event) {
    // Window messages other than WM_WORKER_DONE are consumed here and never reach QWidget.
    if (WindowMessage* message = AsWindowMessage(event)) {
        if (message->id == WM_WORKER_DONE) {
            OnWorkerDone(message->wParam);
        }
        return;
    }
    QWidget::customEvent(event);
}

void CCodesPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Skin::WindowColor());
    DrawViewHeader(painter);
    // A source whose header is 0 gets the plain separator in its place.
    if (const int header = kSourceLooks[source_].header; header != 0) {
        painter.drawPixmap(codeslayout::kHeaderAt, Skin::Bitmap(header));
    } else {
        painter.drawPixmap(codeslayout::kSeparatorAt, Skin::Bitmap(Bmp::Separator));
    }
}

void CCodesPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Enter searches only on the online source; on the other sources it is accepted and does
        // nothing.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnOK();
            event->accept();
            return;
        // Escape is accepted so that it goes no further up to the parent.
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CCodesPage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The view itself keeps no focus: it passes focus on to the page that shows.
    CurrentPage()->setFocus();
}

}  // namespace kx
