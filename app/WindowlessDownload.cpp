/*
 * A thin entry point that passes the lists straight to RunDownloadList and returns its result
 * unchanged.
 */
#include "app/WindowlessDownload.h"

#include "online/DownloadList.h"

namespace kx {

int RunWindowlessDownload(const std::vector<std::string>& urls,
                          const std::vector<std::string>& destinations,
                          const std::string& statusText) {
    return RunDownloadList(urls, destinations, statusText);
}

}  // namespace kx
