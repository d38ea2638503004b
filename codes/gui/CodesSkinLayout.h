#pragma once
// Where the codes view puts its parts. CCodesPage fills the main window's page frame (688 x 238,
// the same frame the saves view fills), so every rectangle here is in the coordinates of the
// widget that holds it: the view's own for the column, the headers and the frame, the frame's
// for the lists and the search controls of the source pages. A rectangle is left, top, width,
// height.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kx::codeslayout {

inline constexpr QSize kPageSize(688, 238);

// The six command slots of the left column, top to bottom.
inline constexpr int kButtonX = 4;
inline constexpr int kButtonTop = 32;
inline constexpr int kButtonStep = 34;
inline constexpr int kButtonWidth = 113;
inline constexpr int kButtonHeight = 24;
constexpr QRect ButtonSlot(int slot) {
    return QRect(kButtonX, kButtonTop + slot * kButtonStep, kButtonWidth, kButtonHeight);
}

// The view's header over the button column, and the source's header over the frame.
inline constexpr QRect kViewHeader(0, 0, 124, 24);
inline constexpr QPoint kHeaderAt(130, 0);
// The online source's header carries its title like the others.
inline constexpr QPoint kSeparatorAt(130, 18);

// Static 1034: the frame that hosts the source page.
inline constexpr QRect kFrame(130, 28, 558, 210);

// Inside the frame: the two lists of the cartridge and PC database pages...
inline constexpr QRect kGamesList(2, 4, 270, 196);
inline constexpr QRect kCheatsList(286, 4, 270, 196);
// ...and of the online page: the search row above the lists, the search's status under them.
inline constexpr QRect kSearchField(2, 4, 400, 21);
inline constexpr QRect kSearchButton(412, 4, 64, 21);
inline constexpr QRect kOnlineGamesList(2, 32, 270, 154);
inline constexpr QRect kOnlineCheatsList(286, 32, 270, 154);
inline constexpr QRect kSearchStatus(4, 189, 550, 18);
// The cartridge page's note under its lists, when the cartridge holds entries the list cannot
// show; the lists are then shorter.
inline constexpr QRect kCartGamesOverNote(2, 4, 270, 168);
inline constexpr QRect kCartCheatsOverNote(286, 4, 270, 168);
inline constexpr QRect kCartNote(4, 174, 550, 34);

}  // namespace kx::codeslayout
