#pragma once
// The window shape of the skinned windows: a rectangle with elliptic corners of the given
// diameter, as a region for QWidget::setMask.

#include <QRect>
#include <QRegion>

namespace kx {

QRegion RoundedRegion(const QRect& rect, int cornerDiameter);

}  // namespace kx
