/*
 * Paints the page as a rounded frame holding the view's title and, below it, the selected source's
 * name. ShowSource stores the index, counts the call and asks for a repaint. The frame is inset
 * 6.5 pixels so that its one-pixel pen falls on pixel centres.
 */
#include "app/gui/ViewPlaceholder.h"

#include <QPainter>

#include "res/Strings.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

ViewPlaceholder::ViewPlaceholder(int view, QWidget* parent) : QWidget(parent), view_(view) {
    setFocusPolicy(Qt::StrongFocus);
}

void ViewPlaceholder::ShowSource(int source) {
    source_ = source;
    // Only ShowSource counts here. Refresh() repaints without adding to the count that Refreshes()
    // reports.
    ++refreshes_;
    update();
}

void ViewPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF frame = QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5);
    painter.setPen(QPen(QColor(70, 78, 92), 1));
    painter.setBrush(QColor(22, 24, 30));
    painter.drawRoundedRect(frame, 10, 10);
    // Any view other than 1 gets the saves title, and any source other than 0 or 1 gets the online
    // name.
    const char* key = view_ == 1 ? "AppViewCodes" : "AppViewSaves";
    const char* sourceKey = source_ == 0   ? "AppSourceCartridge"
                            : source_ == 1 ? "AppSourcePc"
                                           : "AppSourceOnline";
    painter.setPen(QColor(230, 232, 236));
    QFont font = Skin::Font(true);
    font.setPointSize(12);
    painter.setFont(font);
    // The title's box ends 20 pixels above the frame's bottom and the source's box starts 30
    // pixels below its top, so the two centred lines sit apart around the middle.
    painter.drawText(frame.adjusted(0, 0, 0, -20), Qt::AlignCenter, FromCore(NamedString(key)));
    painter.setFont(Skin::Font(false));
    painter.setPen(QColor(150, 170, 200));
    painter.drawText(frame.adjusted(0, 30, 0, 0), Qt::AlignCenter,
                     FromCore(NamedString(sourceKey)));
}

}  // namespace kx
