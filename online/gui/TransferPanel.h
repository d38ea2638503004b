#pragma once
// What the download dialog and the progress dialog share: the 470 x 190 rounded frameless window,
// the eleven-segment bar and the white-on-dark status text.

#include <QPainter>
#include <QRegion>
#include <QString>
#include <cstdint>

namespace kx {

inline constexpr int kTransferWidth = 470;
inline constexpr int kTransferHeight = 190;
inline constexpr int kTransferFrames = 34;

// Number of lit segments (0..11). A maximum of 0 lights nothing unless zeroCountsAsOne.
int LitSegments(uint64_t progress, uint64_t maximum, bool zeroCountsAsOne);
void PaintSegmentBar(QPainter& p, int lit);
void PaintStatusText(QPainter& p, const QRect& area, const QString& text);
QRegion TransferWindowShape();

}  // namespace kx
