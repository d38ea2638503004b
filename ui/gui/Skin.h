#pragma once
// Every picture of the program is a bitmap looked up by its numeric id. The skin draws each id
// itself (deterministically, at the size the layout needs) unless a file "<id>.png" exists in the
// override folder, which then replaces the drawn picture as it is.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <vector>

#include "res/BitmapIds.h"

class QPainter;

namespace kx {

// The header strips of the online sources, with their titles like the other sources'.
inline constexpr int kOnlineCodesHeaderBitmap = Bmp::OnlineCodesHeader;
inline constexpr int kOnlineSavesHeaderBitmap = Bmp::OnlineSavesHeader;

class Skin {
  public:
    // Buttons at least kStripeMinButtonWidth wide carry an accent stripe up to x = kStripeRight;
    // captions keep kCaptionMargin clear of it and of the right edge, and are never set smaller
    // than kSmallestCaptionPoints.
    static constexpr int kStripeMinButtonWidth = 60;
    static constexpr int kStripeRight = 7;
    static constexpr int kCaptionMargin = 3;
    static constexpr qreal kSmallestCaptionPoints = 6.0;

    // The picture of an id; a null pixmap for an id the skin does not know and no file overrides.
    // Drawn pictures are drawn at Ratio() device pixels per layout pixel, so they stay sharp on
    // high-density screens; their layout size is SizeOf(), not QPixmap::size().
    static QPixmap Bitmap(int id);

    // Device pixels per layout pixel the pictures are drawn at: the highest of the screens',
    // unless SetRatio chose one. SetRatio(0) follows the screens again; both drop the cache.
    static qreal Ratio();
    static void SetRatio(qreal ratio);
    // A picture of this layout size at Ratio(), filled with the colour, to paint on.
    static QPixmap Canvas(QSize size, QColor fill);
    // The layout size of a picture (its pixels divided by its ratio).
    static QSize SizeOf(const QPixmap& picture);
    // Draws the part of a picture given in layout pixels at `at`.
    static void DrawPart(QPainter& painter, QPoint at, const QPixmap& picture, QRect part);
    // The picture of an id as the skin draws it, ignoring any override file.
    static QPixmap Drawn(int id);
    // Every id the skin draws.
    static const std::vector<int>& KnownIds();

    // Folder searched for "<id>.png" before drawing. Default: $KOBALTRIX_SKIN when set, else
    // ProgramDirectory + "skin/". Setting it drops every cached picture.
    static void SetOverrideFolder(const QString& folder);
    static QString OverrideFolder();

    // "MS Sans Serif" at 8 points, bold unless asked otherwise, with the system's sans-serif face
    // standing in where that face is not installed.
    static QFont Font(bool bold = true);
    // The style of the program's plain dialogs (edits, lists, push buttons) in the skin's colours.
    static QString DialogStyleSheet();
    // The window flags of the program's plain dialogs: a title and a close button, nothing to
    // maximise or minimise them with.
    static Qt::WindowFlags DialogFlags();

    static QColor WindowColor();

    // The ring around the control that has the keyboard focus: a dotted line in the skin's
    // highlight colour just inside the rectangle, visible over both light and dark bitmaps.
    static void PaintFocusRing(
        QPainter& painter,
        const QRect& rect);  // RGB 28, 28, 28: the dark ground of every skinned window
};

}  // namespace kx
