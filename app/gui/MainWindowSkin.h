#pragma once
// The main window's own pictures: the top part (title bar, activity well, view-button bay), the
// lower part of each view (page frame, source-button shelf, statistics panel) and the plate
// behind the selected source button. Like every skin picture, "<id>.png" in the skin folder
// replaces the drawn one.

#include <QPixmap>
#include <QRect>

namespace kx {

class MainWindowSkin {
  public:
    static constexpr int kWidth = 760;
    static constexpr int kTopHeight = 175;
    static constexpr int kLowerHeight = 375;

    static QPixmap Top();
    static QPixmap Lower(int view);
    // The frame both views' pages fill (placeholder 1004), in window coordinates.
    static QRect PageRect();
    // The glowing plate behind the selected source button, in window coordinates.
    static QRect SourcePlate(int source);
};

}  // namespace kx
