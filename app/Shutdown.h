#pragma once
// The end of a run, once the main window has closed.

namespace kx {

// The window is closing: raises AppClosing and aborts every network transfer, so that the
// workers waiting on one end within a moment whatever the network does.
void BeginShutdown();

// Stores the page the main window showed, begins the shutdown (when that has not been done) and
// waits for a running online search to end, so that it stops before anything it uses is torn
// down; the search has been told to stop and its transfers are aborted, so this is short.
void ShutDownProgram(int shownPage);

}  // namespace kx
