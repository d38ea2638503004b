#pragma once
// Whether the window system composites windows, so that a frameless window can have smooth,
// translucent rounded corners instead of a hard-edged mask.

namespace kx {

// Wayland always composites; under X11 a compositing manager owns the _NET_WM_CM_S<n> selection
// of the screen; anything else (offscreen, a bare X server) is taken as not compositing.
bool WindowSystemComposites();

}  // namespace kx
