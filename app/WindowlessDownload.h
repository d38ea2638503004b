#pragma once
// The main window's downloads when no download window can be shown: the list is fetched to its
// end with the same .part handling as the window's, reporting nothing on the way.

#include <string>
#include <vector>

namespace kx {

// IDOK when every file is in, IDCANCEL otherwise.
int RunWindowlessDownload(const std::vector<std::string>& urls,
                          const std::vector<std::string>& destinations,
                          const std::string& statusText);

}  // namespace kx
