/*
 * Drawing helpers for the fixed-size transfer windows: the lit-segment count, the bar, the status
 * text and the rounded window mask.
 */
#include "online/gui/TransferPanel.h"

#include <algorithm>

#include "ui/gui/RoundedRegion.h"
#include "ui/gui/Skin.h"

namespace kx {

int LitSegments(uint64_t progress, uint64_t maximum, bool zeroCountsAsOne) {
    if (maximum == 0) {
        if (!zeroCountsAsOne) {
            return 0;
        }
        maximum = 1;
    }
    // Scales and clamps to 0..11. For example, 3 of 8 gives 33/8 = 4, and progress past the
    // maximum still gives 11.
    return static_cast<int>(std::min<uint64_t>(11, progress * 11 / maximum));
}

void PaintSegmentBar(QPainter& p, int lit) {
    for (int i = 0; i < 11; ++i) {
        // Segments are 11 pixels wide at a 17-pixel pitch from x 253, covering rows 151 to 166.
        // The QPoint corners are inclusive, hence the -1.
        const QRect segment(QPoint(253 + 17 * i, 151), QPoint(264 + 17 * i - 1, 167 - 1));
        const QColor colour =
            i < lit ? QColor(26 * i / 10, 23 * i / 10 + 5, 200 - 92 * i / 10) : QColor(0, 0, 0);
        p.fillRect(segment, colour);
    }
}

void PaintStatusText(QPainter& p, const QRect& area, const QString& text) {
    p.fillRect(area, Skin::WindowColor());
    p.setFont(Skin::Font(true));
    p.setPen(QColor(255, 255, 255));
    p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

QRegion TransferWindowShape() {
    return RoundedRegion(QRect(0, 0, kTransferWidth, kTransferHeight), 60);
}

}  // namespace kx
