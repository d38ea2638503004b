#pragma once
// Every picture of the program is a bitmap looked up by its numeric id. The skin draws each id
// itself (deterministically, at the size the layout needs) unless a file "<id>.png" exists in the
// override folder, which then replaces the drawn picture as it is.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace kx {

class Skin {
  public:
    // The picture of an id; a null pixmap for an id the skin does not know and no file overrides.
    static QPixmap Bitmap(int id);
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

    static QColor WindowColor();

    // The ring around the control that has the keyboard focus: a dotted line in the skin's
    // highlight colour just inside the rectangle, visible over both light and dark bitmaps.
    static void PaintFocusRing(
        QPainter& painter,
        const QRect& rect);  // RGB 28, 28, 28: the dark ground of every skinned window
};

}  // namespace kx
