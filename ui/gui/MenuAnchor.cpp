#include "ui/gui/MenuAnchor.h"

#include <QCursor>
#include <optional>

namespace kx {
namespace {

// Menus open on the GUI thread only.
std::optional<QPoint> g_anchor;

}  // namespace

void SetMenuAnchor(QPoint global) {
    g_anchor = global;
}

QPoint TakeMenuAnchor() {
    const QPoint at = g_anchor.value_or(QCursor::pos());
    g_anchor.reset();
    return at;
}

}  // namespace kx
