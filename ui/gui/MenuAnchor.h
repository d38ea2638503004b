#pragma once
// Where the next pop-up menu opens: under the pointer, as a right click opens it, unless the
// keyboard asked for it (Shift+F10, the Menu key) over the selected item of a list.

#include <QPoint>

namespace kx {

// The global place of the menu the keyboard is about to open.
void SetMenuAnchor(QPoint global);
// The place set since the last call, else the pointer's; the place set is used once.
QPoint TakeMenuAnchor();

}  // namespace kx
