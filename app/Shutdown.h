#pragma once
// The end of a run, once the main window has closed.

namespace kx {

// Stores the page the main window showed, raises AppClosing and waits, without a time limit,
// for a running online search to end, so that it stops before anything it uses is torn down.
void ShutDownProgram(int shownPage);

}  // namespace kx
