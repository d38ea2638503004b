#pragma once
// Where the saves view puts its parts: the skin layout of CSavesPage (688 x 238, the main window's
// page frame) and of its two source pages, in the coordinates of the widget that holds each.

#include <QPoint>
#include <QRect>

namespace kx {

struct SavesLayout {
    static constexpr QRect kPage{0, 0, 688, 238};
    // The six command slots of the left column, top to bottom.
    static constexpr int kButtonX = 4;
    static constexpr int kButtonTop = 32;
    static constexpr int kButtonStep = 34;
    static constexpr int kButtonWidth = 113;
    static constexpr int kButtonHeight = 24;
    static constexpr QRect ButtonSlot(int slot) {
        return QRect(kButtonX, kButtonTop + slot * kButtonStep, kButtonWidth, kButtonHeight);
    }
    // Header 183 over the button column, the source page's header over the frame.
    static constexpr QPoint kViewHeader{0, 0};
    static constexpr int kViewHeaderWidth = 124;
    static constexpr QPoint kPageHeader{130, 0};
    // Static 1034: the frame the source page sits in.
    static constexpr QRect kFrame{130, 28, 558, 210};

    // Inside the frame.
    static constexpr QRect kPcGamesList{2, 4, 270, 196};
    static constexpr QRect kPcSavesList{286, 4, 270, 196};
    // The online page: the search row above the lists, the search's status under them.
    static constexpr QRect kSearchField{2, 4, 400, 21};
    static constexpr QRect kSearchButton{412, 4, 64, 21};
    static constexpr QRect kOnlineGamesList{2, 32, 270, 154};
    static constexpr QRect kOnlineSavesList{286, 32, 270, 154};
    static constexpr QRect kSearchStatus{4, 189, 550, 18};
};

}  // namespace kx
