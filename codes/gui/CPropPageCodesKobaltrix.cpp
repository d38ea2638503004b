/*
 * The cartridge page keeps its own copy of the cartridge's code list, fills its two lists from it
 * and hands every read and write of it to a background worker. Each activation shows the lists, or
 * status rows until a read has succeeded, and then starts a read. Edits made by double click or
 * the context menu change the copy first and then start a write. Read and write share StartWorker,
 * which joins the previous worker, opens a new progress dialog and disables the main window. The
 * worker's results land in the page's own fields, and its outcome goes to the ended_ receiver.
 */
#include "codes/gui/CPropPageCodesKobaltrix.h"

#include <QContextMenuEvent>
#include <QLabel>

#include "codes/CodesCommands.h"
#include "codes/gui/CodesSkinLayout.h"
#include "link/CodeListTransfer.h"
#include "link/DeviceLink.h"
#include "online/gui/ProgressDialog.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

// The list pair works directly on cartList_. The yellow note starts hidden and appears only once
// ShowShortfallNote finds something to report.
CPropPageCodesKobaltrix::CPropPageCodesKobaltrix(QWidget* parent)
    : QWidget(parent),
      lists_(this, cartList_, Ctl::CartGames, Ctl::CartCodes, codeslayout::kGamesList,
             codeslayout::kCheatsList),
      shortfallNote_(new QLabel(this)) {
    resize(codeslayout::kFrame.size());
    shortfallNote_->setGeometry(codeslayout::kCartNote);
    shortfallNote_->setFont(Skin::Font(true));
    shortfallNote_->setWordWrap(true);
    shortfallNote_->setStyleSheet("color: rgb(255, 255, 0);");
    shortfallNote_->hide();
    // Both lists send their commands to one handler, which tells them apart by control id.
    connect(lists_.Games(), &CCheckedList::Command, this, &CPropPageCodesKobaltrix::OnListCommand);
    connect(lists_.Cheats(), &CCheckedList::Command, this, &CPropPageCodesKobaltrix::OnListCommand);
    setFocusProxy(lists_.Games());
}

CPropPageCodesKobaltrix::~CPropPageCodesKobaltrix() = default;

void CPropPageCodesKobaltrix::Activate() {
    // The kept game is selected before Refresh so the cheats shown belong to it. The read then
    // starts asynchronously, so the lists at first show the copy from the last read.
    lists_.Games()->SetCurSel(lists_.SelectedGame());
    Refresh();
    lists_.Cheats()->SetCurSel(0);
    StartCartRead();
}

void CPropPageCodesKobaltrix::ShowShortfallNote() {
    // The note needs both a read result and a non-empty shortfall. While it shows, both lists move
    // to the shorter rectangles above it, and they move back when it hides.
    const bool show = cartListRead_ != 0 && shortfall_.Any();
    if (show) {
        shortfallNote_->setText(FromCore(kx::ShortfallNote(shortfall_)));
    }
    shortfallNote_->setVisible(show);
    lists_.Games()->setGeometry(show ? codeslayout::kCartGamesOverNote : codeslayout::kGamesList);
    lists_.Cheats()->setGeometry(show ? codeslayout::kCartCheatsOverNote
                                      : codeslayout::kCheatsList);
}

bool CPropPageCodesKobaltrix::WriteHeldBack() const {
    // All four must hold: the last worker was a write, it wrote nothing, the list had been read
    // (1), and the shortfall is not empty.
    return lastWasWrite_ && !written_ && cartListRead_ == 1 && shortfall_.Any();
}

void CPropPageCodesKobaltrix::Refresh() {
    ShowShortfallNote();
    // Before any read succeeds, status rows replace the lists. cartLinkStatus_ starts at -1, so a
    // connected link whose worker has not yet stored a status shows "no cartridge found".
    if (cartListRead_ == 0) {
        // A null link_ means the process's own link.
        const DeviceLink& link = link_ != nullptr ? *link_ : TheDeviceLink();
        if (link.NotYetConnected()) {
            lists_.ShowStatusRows({LoadString(Str::UsbErrorConnectingToGba)});
        } else if (cartLinkStatus_ != 0) {
            lists_.ShowStatusRows({LoadString(Str::NoCartridgeFound)});
        } else {
            lists_.ShowStatusRows(
                {LoadString(Str::UsbError), LoadString(Str::ConnectingToKobaltrix)});
        }
        return;
    }
    lists_.Refresh();
}

void CPropPageCodesKobaltrix::RefillCheats() {
    lists_.RefillCheats();
}

void CPropPageCodesKobaltrix::StartCartRead() {
    StartWorker(false, Str::ReadingCodes, true, false);
}

void CPropPageCodesKobaltrix::StartCartWrite() {
    StartWorker(true, Str::WritingCodes, false, false);
}

void CPropPageCodesKobaltrix::StartCartWriteWithText(int textId, bool autoAdvance) {
    StartWorker(true, textId, false, autoAdvance);
}

void CPropPageCodesKobaltrix::StartWorker(bool write, int textId, bool forward, bool autoAdvance) {
    // The previous worker posted its completion before this could be asked for; its thread
    // ends before the progress window it reports to is replaced.
    JoinWorker();
    progress_ = std::make_unique<ProgressDialog>(FromCore(NamedString("ProgressTitle")));
    progress_->SetForward(forward);
    progress_->SetAutoAdvance(autoAdvance);
    progressTarget_ = progress_->Target();
    // The first text is posted before the worker runs, so the dialog shows it from the start.
    progressTarget_->Post(WindowMessage{WM_PROGRESS_TEXT, 0, 0, LoadString(textId)});
    if (mainWindow_ != nullptr) {
        mainWindow_->setEnabled(false);
    }
    // The worker gets pointers to the page's own fields and stores its results there. The lambda
    // copies these pointers, so they stay valid only while the page lives.
    CodeTransferParams params;
    params.progress = progressTarget_.get();
    params.library = &cartList_;
    params.listRead = &cartListRead_;
    params.linkStatus = &cartLinkStatus_;
    params.link = link_;
    params.shortfall = &shortfall_;
    params.written = &written_;
    // Recorded before the run so WriteHeldBack always judges the latest worker.
    lastWasWrite_ = write;
    worker_.Run(
        [params, write] {
            return write ? WriteCodeListWorker(params) : ReadCodeListWorker(params);
        },
        [this, write](const CodeListOutcome& outcome) {
            // Without a receiver, the outcome is dropped.
            if (ended_) {
                ended_(write, outcome);
            }
        });
}

void CPropPageCodesKobaltrix::CloseProgress() {
    // Only the dialog is destroyed; progressTarget_ keeps its own shared reference.
    progress_.reset();
}

void CPropPageCodesKobaltrix::JoinWorker() {
    worker_.Join();
}

void CPropPageCodesKobaltrix::OnListCommand(int controlId, int code) {
    const bool games = controlId == lists_.Games()->Id();
    if (code == CCheckedList::kSelectionChanged) {
        if (games) {
            lists_.GamesSelectionChanged();
        } else {
            lists_.CheatsSelectionChanged();
        }
        return;
    }
    if (code != CCheckedList::kDoubleClicked) {
        return;
    }
    // Refresh runs even when the dialog was cancelled. A write starts only when something actually
    // changed.
    const bool changed =
        games ? AskRenameGame(cartList_, lists_.Games()->GetCurSel())
              : AskEditCheat(cartList_, lists_.SelectedGame(), lists_.Cheats()->GetCurSel());
    Refresh();
    if (changed) {
        StartCartWrite();
    }
}

void CPropPageCodesKobaltrix::contextMenuEvent(QContextMenuEvent* event) {
    // The menu can offer a new code only after a successful read (1).
    switch (lists_.ContextMenu(event, cartListRead_ == 1)) {
        case CodesListPair::MenuChoice::NewCode: {
            const bool added = AskNewCheat(cartList_, lists_.SelectedGame());
            // The cheats are refilled whether or not a cheat was added; a write follows only for
            // an addition.
            RefillCheats();
            if (added) {
                StartCartWrite();
            }
            break;
        }
        case CodesListPair::MenuChoice::SelectAll:
            Refresh();
            break;
        case CodesListPair::MenuChoice::None:
            break;
    }
}

}  // namespace kx
