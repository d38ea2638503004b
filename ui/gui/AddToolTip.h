#pragma once
// Tooltips from the string table ("&&" stands for one ampersand).

class QWidget;

namespace kx {

void AddToolTip(QWidget* control, int stringId);

}  // namespace kx
