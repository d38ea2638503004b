/*
 * Runs a skinned modal dialog that downloads each URL to its destination in turn, through a
 * DownloadTransfer made by the factory. Transfers report through target_ as window messages.
 * customEvent turns these into progress updates, or on WM_DOWNLOAD_LAST_DATA into FileComplete,
 * which starts the next index or finishes. A 100 ms timer advances the animation and polls the
 * transfer for failure. The dialog ends with kOk one second after the last file, or with kCancel
 * on cancel or failure.
 */
#include "online/gui/DownloadDialog.h"

#include <QPainter>
#include <QTimer>

#include "online/DownloadList.h"
#include "online/Internet.h"
#include "online/gui/FeedDownloadTransfer.h"
#include "online/gui/TransferPanel.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "res/BitmapIds.h"
#include "res/Strings.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/FramelessDrag.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowMessageEvent.h"
#include "ui/gui/WindowPlacement.h"

namespace kx {
namespace {

const QRect kStatusArea(26, 122, 218, 58);

}  // namespace

DownloadDialog::DownloadDialog(std::vector<std::string> urls, std::vector<std::string> destinations,
                               const std::string& statusText, DownloadTransferFactory factory,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      urls_(std::move(urls)),
      destinations_(std::move(destinations)),
      status_(FromCore(statusText)),
      factory_(factory ? std::move(factory) : FeedDownloadTransfer::Factory()),
      connected_([] { return InternetAutodial() && InternetConnected(); }),
      target_(QtMessageTarget::Create(this)) {
    setModal(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kTransferWidth, kTransferHeight);
    setMask(TransferWindowShape());
    cancel_ = new CSkinButton(this, kCancel);
    cancel_->setText(FromCore(NamedString("Cancel")));
    cancel_->SetCaptionDrawn(false);
    cancel_->SetBitmaps(Bmp::CloseNormal, Bmp::CloseNormal, Bmp::ClosePressed);
    cancel_->SetState(1, false);
    cancel_->setGeometry(kTransferWidth - 44, 16, 19, 19);
    connect(cancel_, &QAbstractButton::clicked, this, &DownloadDialog::reject);
    connect(&animation_, &QTimer::timeout, this, &DownloadDialog::Tick);
    new FramelessDrag(this);
}

DownloadDialog::DownloadDialog(std::vector<std::string> urls, std::vector<std::string> destinations,
                               const std::string& statusText, QWidget* parent)
    : DownloadDialog(std::move(urls), std::move(destinations), statusText,
                     FeedDownloadTransfer::Factory(), parent) {}

// A transfer still held when the dialog is destroyed is cancelled, after target_ has been
// detached.
DownloadDialog::~DownloadDialog() {
    target_->Detach();
    if (transfer_) {
        transfer_->Cancel();
    }
}

void DownloadDialog::Begin() {
    animation_.start(100);
    CentreOnMainWindow(this);
    show();
    // Checked after show: an empty list, lists of unequal length or no connection end the dialog
    // at once with kCancel.
    if (urls_.empty() || urls_.size() != destinations_.size() || !connected_()) {
        done(kCancel);
        return;
    }
    index_ = 0;
    StartFile(0);
}

int DownloadDialog::Run() {
    Begin();
    // A done() inside Begin has already hidden the dialog, so Run returns that result instead of
    // starting exec.
    if (!isVisible()) {
        return result();
    }
    return exec();
}

void DownloadDialog::StartFile(int index) {
    const size_t i = static_cast<size_t>(index);
    // A transfer already held is kept. A null factory result or a failed Start shows the error and
    // leaves transfer_ empty.
    if (!transfer_) {
        std::unique_ptr<DownloadTransfer> transfer = factory_ ? factory_() : nullptr;
        if (!transfer || !transfer->Start(urls_[i], destinations_[i], target_)) {
            ShowMessage(FormatText(NamedString("CantOpenFile").c_str(), destinations_[i].c_str()));
        } else {
            transfer_ = std::move(transfer);
        }
    }
    // The title counts from 1: index 0 of 3 URLs passes 1 and 3 to the DownloadingFile format.
    setWindowTitle(FromCore(FormatText(NamedString("DownloadingFile").c_str(), index + 1,
                                       static_cast<int>(urls_.size()))));
    update();
}

QString DownloadDialog::ProgressText(const DownloadProgress& progress) {
    return FromCore(DownloadStatusText(progress));
}

void DownloadDialog::customEvent(QEvent* event) {
    WindowMessage* message = AsWindowMessage(event);
    // Once finished_ is set, late progress or end messages are ignored, so the Done state is not
    // overwritten.
    if (message == nullptr || finished_) {
        return;
    }
    if (message->id == WM_DOWNLOAD_PROGRESS) {
        if (const auto* progress = std::any_cast<DownloadProgress>(&message->payload)) {
            maximum_ = progress->maximum;
            progress_ = progress->progress;
            status_ = ProgressText(*progress);
            update();
        }
    } else if (message->id == WM_DOWNLOAD_LAST_DATA && transfer_) {
        FileComplete();
    }
}

void DownloadDialog::FileComplete() {
    const bool complete = transfer_->Finish();
    // The transfer may have saved under another name, and that name replaces the planned one in
    // Destinations().
    if (complete && !transfer_->FinishedPath().empty()) {
        destinations_[static_cast<size_t>(index_)] = transfer_->FinishedPath();
    }
    transfer_.reset();
    if (!complete) {
        // The file could not be made whole under its name: nothing more can come of this list.
        EndFailed(FormatText(NamedString("CantOpenFile").c_str(), destinations_[index_].c_str()));
        return;
    }
    status_ = FromCore(NamedString("DownloadDone"));
    ++index_;
    // With three URLs, index_ goes 0, 1, 2. After the third file it becomes 3, equal to the size,
    // so the finishing path runs.
    if (static_cast<size_t>(index_) < urls_.size()) {
        StartFile(index_);
        return;
    }
    finished_ = true;
    cancel_->setEnabled(false);
    cancel_->setText(FromCore(NamedString("DownloadDone")));
    update();
    // The one-second delay leaves the Done caption on screen; finished_ makes reject ignore Cancel
    // meanwhile.
    QTimer::singleShot(1000, this, [this] { done(kOk); });
}

void DownloadDialog::reject() {
    if (finished_) {
        return;  // the files are in; OK follows by itself
    }
    cancelledByUser_ = true;
    if (transfer_) {
        transfer_->Cancel();
        transfer_.reset();
    }
    animation_.stop();
    done(kCancel);
}

void DownloadDialog::Tick() {
    // frame_ cycles from 0 to kTransferFrames - 1 and then wraps, selecting the bitmap paintEvent
    // draws.
    frame_ = frame_ == kTransferFrames - 1 ? 0 : frame_ + 1;
    update();
    // A failed transfer sends nothing more; without this the dialog would wait for ever.
    if (transfer_ && !finished_ && transfer_->Failed()) {
        EndFailed(FormatText(NamedString("DownloadFailed").c_str(),
                             FileNameOf(destinations_[static_cast<size_t>(index_)]).c_str()));
    }
}

// The transfer is cancelled and the animation stopped before the message is shown; done(kCancel)
// comes only after ShowMessage returns.
void DownloadDialog::EndFailed(const std::string& message) {
    if (transfer_) {
        transfer_->Cancel();  // removes the partial file
        transfer_.reset();
    }
    animation_.stop();
    status_ = FromCore(message);
    update();
    ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
    done(kCancel);
}

void DownloadDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, Skin::Bitmap(Bmp::DownloadGround));
    p.drawPixmap(QRect(60, 35, 353, 78), Skin::Bitmap(Bmp::DownloadFrames[frame_]));
    PaintSegmentBar(p, LitSegments(progress_, maximum_, true));
    PaintStatusText(p, kStatusArea, status_);
    p.setFont(Skin::Font(true));
    p.setPen(QColor(150, 170, 200));
    // The window is frameless, so the title set in StartFile is drawn here by hand.
    p.drawText(QRect(26, 12, 360, 18), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
}

}  // namespace kx
