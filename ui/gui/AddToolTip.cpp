/*
 * Sets a widget's tooltip from the string table's text for an id, skipping null widgets.
 */
#include "ui/gui/AddToolTip.h"

#include <QWidget>

#include "res/Strings.h"
#include "ui/gui/GuiText.h"

namespace kx {

void AddToolTip(QWidget* control, int stringId) {
    if (control != nullptr) {
        control->setToolTip(FromCore(TooltipText(stringId)));
    }
}

}  // namespace kx
