/*
 * Shows a short message in a rounded label at the bottom centre of a widget, green for success and
 * amber for a problem, and hides it again with a single-shot timer. Each top-level window keeps
 * one such label as a direct child: Show finds it through Of, or creates it, then sets its look
 * and text, places it, raises it and restarts the timer. Tell turns an Outcome into the matching
 * report: a green notice when done, a message box on failure, an amber notice when refused or
 * cancelled, and nothing if it was already told or has no text. The label ignores the mouse, so
 * clicks reach the widgets beneath it.
 */
#include "ui/gui/DoneNotice.h"

#include <QFontMetrics>
#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/Outcome.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

namespace {
constexpr int kSidePadding = 14;
constexpr int kLinePadding = 6;

const char* const kDoneLook =
    "QLabel#DoneNotice { background: rgba(20, 60, 32, 230); color: white;"
    " border: 1px solid rgb(70, 200, 110); border-radius: 10px; }";
const char* const kProblemLook =
    "QLabel#DoneNotice { background: rgba(72, 44, 8, 235); color: white;"
    " border: 1px solid rgb(240, 170, 50); border-radius: 10px; }";
}  // namespace

// The notice starts hidden and hides itself when the timer fires.
DoneNotice::DoneNotice(QWidget* window) : QLabel(window) {
    setObjectName("DoneNotice");
    setFont(Skin::Font(true));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(kDoneLook);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kShownMs);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

DoneNotice* DoneNotice::Of(QWidget* anywhere) {
    if (anywhere == nullptr) {
        return nullptr;
    }
    QWidget* window = anywhere->window();
    // Only direct children of the top-level window are searched, which is where Show creates the
    // notice.
    return window->findChild<DoneNotice*>(QString(), Qt::FindDirectChildrenOnly);
}

DoneNotice* DoneNotice::Show(QWidget* anywhere, const QString& text, bool problem) {
    if (anywhere == nullptr) {
        return nullptr;
    }
    DoneNotice* notice = Of(anywhere);
    if (notice == nullptr) {
        notice = new DoneNotice(anywhere->window());
    }
    // A notice already showing is reused: its text is replaced and the timer starts again from the
    // full time.
    notice->problem_ = problem;
    notice->setStyleSheet(problem ? kProblemLook : kDoneLook);
    notice->setText(text);
    notice->Place(anywhere);
    notice->show();
    notice->raise();
    // Problem notices stay up for kProblemShownMs instead of kShownMs.
    notice->hideTimer_.start(problem ? kProblemShownMs : kShownMs);
    return notice;
}

DoneNotice* DoneNotice::Tell(QWidget* anywhere, const Outcome& outcome) {
    if (outcome.told || outcome.notice.empty()) {
        return nullptr;
    }
    switch (outcome.ending) {
        case Ending::Done:
            return Show(anywhere, FromCore(outcome.notice));
        // A failure is shown in a message box rather than the notice, and no notice is returned.
        case Ending::Failed:
            ShowMessage(outcome.notice, MB_ICONEXCLAMATION);
            return nullptr;
        case Ending::Refused:
        case Ending::Cancelled:
            return Show(anywhere, FromCore(outcome.notice), true);
    }
    return nullptr;
}

void DoneNotice::Place(QWidget* anchor) {
    QWidget* window = parentWidget();
    // The area is the whole window when the anchor is the window, otherwise the anchor's rectangle
    // in window coordinates.
    const QRect area = anchor == window
                           ? window->rect()
                           : QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
    // Text width plus padding on both sides, but at most the area less that padding: area 400 and
    // text 500 give 400 - 28 = 372.
    const int width = std::min(area.width() - 2 * kSidePadding,
                               QFontMetrics(font()).horizontalAdvance(text()) + 2 * kSidePadding);
    // A sentence longer than the page is wide wraps onto more lines, the notice growing upwards.
    const QRect lines = QFontMetrics(font()).boundingRect(
        QRect(0, 0, width - 2 * kSidePadding, 10000), Qt::TextWordWrap | Qt::AlignCenter, text());
    // Never lower than kHeight, whatever the wrapped text needs.
    const int height = std::max(kHeight, lines.height() + kLinePadding);
    // QRect's bottom is inclusive, hence the +1: for an area from y 0 and 300 high, the notice's
    // bottom edge lies kBottomMargin above y 300.
    setGeometry(area.center().x() - width / 2, area.bottom() + 1 - height - kBottomMargin, width,
                height);
}

}  // namespace kx
