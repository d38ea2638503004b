#include "codes/gui/CCodesPage.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>

#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "codes/gui/CodesSkinLayout.h"
#include "link/CodeListTransfer.h"
#include "platform/MessageBox.h"
#include "res/Constants.h"
#include "res/Strings.h"
#include "ui/gui/AddToolTip.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {
namespace {

struct ButtonLayout {
    int id;
    QRect skinRect;
    int normal, hover, pressed;
    const char* captionKey;  // empty: the caption follows the source
};

// Left, top, width, height in the skin.
const ButtonLayout kButtons[] = {
    {CCodesPage::kTransferButton, QRect(66, 232, 113, 23), 190, 189, 188, ""},
    {CCodesPage::kDeleteButton, QRect(66, 256, 113, 23), 193, 192, 191, "CodesDeleteChecked"},
    {CCodesPage::kSendButton, QRect(66, 280, 113, 23), 212, 211, 210, "CodesSendChecked"},
    {CCodesPage::kManualEntryButton, QRect(66, 304, 113, 23), 198, 205, 204, "CodesManualEntry"},
    {CCodesPage::kImportButton, QRect(66, 328, 113, 24), 203, 202, 201, "ImportCodes"},
    {CCodesPage::kWebSiteButton, QRect(66, 352, 113, 23), 207, 214, 213, "CodesWebSite"},
};

struct SourceLook {
    int caption;
    std::array<int, 3> bitmaps;
    int tooltip;
    int cheatsTip;
    int gamesTip;
    int header;  // 0: the page draws its own
};

const SourceLook kSourceLooks[] = {
    {280, {190, 189, 188}, 19, 6, 5, 181},
    {281, {209, 208, 215}, 20, 10, 9, 182},
    {279, {196, 195, 194}, 21, 7, 8, 0},
};

}  // namespace

CCodesPage::CCodesPage(QWidget* mainWindow, QPoint pageOrigin)
    : QWidget(mainWindow),
      origin_(pageOrigin),
      target_(QtMessageTarget::Create(this)),
      rememberedName_(DefaultCodeFileName()) {
    setGeometry(QRect(pageOrigin, codeslayout::kPageSize));
    setFocusPolicy(Qt::StrongFocus);
    CreateButtons();
    const QPoint frameOrigin = codeslayout::kFrame.topLeft();
    const QRect frame = codeslayout::kFrame.translated(-origin_);
    cartridge_ = new CPropPageCodesKobaltrix(this, frameOrigin);
    pcDatabase_ = new CPropPageCodesPCDatabase(this, frameOrigin);
    online_ = new CPropPageCodesOnline(this, frameOrigin);
    for (QWidget* page : {static_cast<QWidget*>(cartridge_), static_cast<QWidget*>(pcDatabase_),
                          static_cast<QWidget*>(online_)}) {
        page->setGeometry(frame);
        page->hide();
    }
    cartridge_->SetNotifyTarget(target_.get());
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
        button->setGeometry(layout.skinRect.translated(-origin_));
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

CSkinButton* CCodesPage::Button(int id) const {
    for (CSkinButton* button : buttons_) {
        if (button->Id() == id) {
            return button;
        }
    }
    return nullptr;
}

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
    if (source < kCodesSourceCartridge || source > kCodesSourceOnline) {
        return;
    }
    AddToolTip(Button(kDeleteButton), 22);
    AddToolTip(Button(kImportButton), 25);
    AddToolTip(Button(kSendButton), 23);
    AddToolTip(Button(kManualEntryButton), 24);
    AddToolTip(Button(kWebSiteButton), 362);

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
    for (int id : {kDeleteButton, kSendButton, kManualEntryButton, kImportButton}) {
        Button(id)->setEnabled(source != kCodesSourceOnline);
    }

    QWidget* page = CurrentPage();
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
            AddToolTip(online_->SearchButton(), 15);
            AddToolTip(online_->SearchField(), 16);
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

void CCodesPage::SetOnlineResults(const CodeLibrary& results) {
    online_->SetResults(results);
    OnlineResultsChanged();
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
    return CodesLibraries{cartridge_->CartList(), cartridge_->CartListRead() == 1,
                          online_->Results()};
}

void CCodesPage::OnButton(int id) {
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
            QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebSiteAddress)));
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
    if (effects.startCartWrite) {
        StartCartWrite();
    }
    if (effects.raiseMainWindow) {
        RaiseMainWindow();
    }
}

void CCodesPage::StartCartWrite() {
    cartridge_->StartCartWriteWithText(292, true);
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
    if (code != kCodeListReadDone && code != kCodeListWriteDone) {
        ShowMessageId(291);
        return;
    }
    cartridge_->CloseProgress();
    if (mainWindow_ != nullptr) {
        mainWindow_->setEnabled(true);
    }
    RaiseMainWindow();
    if (code == kCodeListReadDone || source_ == kCodesSourceCartridge) {
        cartridge_->Refresh();
    }
}

void CCodesPage::customEvent(QEvent* event) {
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
    if (const int header = kSourceLooks[source_].header; header != 0) {
        painter.drawPixmap(codeslayout::kHeaderAt - origin_, Skin::Bitmap(header));
    }
    painter.drawPixmap(codeslayout::kSeparatorAt - origin_, Skin::Bitmap(179));
}

void CCodesPage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnOK();
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void CCodesPage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    CurrentPage()->setFocus();
}

}  // namespace kx
