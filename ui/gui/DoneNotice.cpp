#include "ui/gui/DoneNotice.h"

#include <QFontMetrics>
#include <algorithm>

#include "ui/gui/Skin.h"

namespace kx {

namespace {
constexpr int kSidePadding = 14;
}  // namespace

DoneNotice::DoneNotice(QWidget* window) : QLabel(window) {
    setObjectName("DoneNotice");
    setFont(Skin::Font(true));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "QLabel#DoneNotice { background: rgba(20, 60, 32, 230); color: white;"
        " border: 1px solid rgb(70, 200, 110); border-radius: 10px; }");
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
    return window->findChild<DoneNotice*>(QString(), Qt::FindDirectChildrenOnly);
}

DoneNotice* DoneNotice::Show(QWidget* anywhere, const QString& text) {
    if (anywhere == nullptr) {
        return nullptr;
    }
    DoneNotice* notice = Of(anywhere);
    if (notice == nullptr) {
        notice = new DoneNotice(anywhere->window());
    }
    notice->setText(text);
    notice->Place(anywhere);
    notice->show();
    notice->raise();
    notice->hideTimer_.start();
    return notice;
}

void DoneNotice::Place(QWidget* anchor) {
    QWidget* window = parentWidget();
    const QRect area = anchor == window
                           ? window->rect()
                           : QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
    const int width = std::min(area.width() - 2 * kSidePadding,
                               QFontMetrics(font()).horizontalAdvance(text()) + 2 * kSidePadding);
    setGeometry(area.center().x() - width / 2, area.bottom() + 1 - kHeight - kBottomMargin, width,
                kHeight);
}

}  // namespace kx
