#pragma once
// Where the codes view and its source pages sit in the skin (the main window's client
// coordinates). A rectangle is given as left, top, width, height.

#include <QPoint>
#include <QRect>

namespace kx::codeslayout {

// CCodesPage's own area when the main window does not say otherwise: the content part of the
// window above the source buttons.
inline constexpr QPoint kDefaultPageOrigin(30, 100);
inline constexpr QSize kPageSize(700, 330);

// Static 1034: the frame that hosts the source page.
inline constexpr QRect kFrame(204, 122, 508, 280);

// The two lists of every source page.
inline constexpr QRect kGamesList(235, 230, 217, 164);
inline constexpr QRect kCheatsList(475, 230, 217, 164);

// Bitmaps painted by CCodesPage.
inline constexpr QPoint kHeaderAt(204, 122);
inline constexpr QPoint kSeparatorAt(204, 204);

// The online page's search field and button.
inline constexpr QRect kSearchField(421, 182, 150, 13);
inline constexpr QRect kSearchButton(578, 179, 65, 20);

}  // namespace kx::codeslayout
