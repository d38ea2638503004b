#include "ui/gui/RoundedRegion.h"

#include <QBitmap>
#include <QPainter>

namespace kx {

QRegion RoundedRegion(const QRect& rect, int cornerDiameter) {
    // Drawn without antialiasing into a bitmap, so the region is the same on every platform.
    QBitmap bitmap(rect.right() + 1, rect.bottom() + 1);
    bitmap.clear();
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    const double r = cornerDiameter / 2.0;
    p.drawRoundedRect(QRectF(rect.left(), rect.top(), rect.width(), rect.height()), r, r);
    p.end();
    return QRegion(bitmap);
}

}  // namespace kx
