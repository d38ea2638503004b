#pragma once
// Where the program's secondary windows appear and how they stack. Progress and busy windows stay
// on top so that other programs never hide a running transfer; a question or message box raised
// while one of them is open must come above it, or the user would face a stalled-looking
// transfer with the question hidden beneath. Every such window is centred on the main window.

#include <QPoint>
#include <QRect>
#include <QSize>

class QDialog;
class QWidget;

namespace kx {

// The window the others are centred on; the main window registers itself while it lives.
void SetPlacementAnchor(QWidget* window);
void ClearPlacementAnchor(QWidget* window);
QWidget* PlacementAnchor();

// The top-left corner of a window of this size centred on `centre` and moved wholly onto the
// screen's area. A window larger than the area keeps its top edge and its right edge on it, so
// that its title strip and its Close button (at the top right of every skinned window) can
// always be reached.
QPoint PlaceOnScreen(QSize size, QPoint centre, const QRect& area);

// The available area of the screen that holds this point (the primary screen's when none does).
QRect AvailableAreaAt(QPoint point);

// Moves a top-level window so that its centre is the main window's centre (the screen's when
// there is no main window), then wholly onto that screen (PlaceOnScreen). Works before the
// window is shown.
void CentreOnMainWindow(QWidget* window);

// Readies a question or message box before it is shown: on top of the program's always-on-top
// windows, centred on the main window, and raised and given the focus once it is up.
void PrepareQuestion(QDialog* dialog);

// PrepareQuestion, then the dialog's modal run.
int ExecQuestion(QDialog* dialog);

}  // namespace kx
