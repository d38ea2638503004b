#pragma once
// Opening a page in the desktop's web browser, and telling the user where to go by hand when no
// browser could take it.

#include <QUrl>
#include <functional>
#include <string>

namespace kx {

// Opens a URL; false when nothing could show it.
using UrlOpener = std::function<bool(const QUrl& url)>;

// Replaces the desktop's opener for the whole process (tests); an empty one restores it.
void SetBrowserOpener(UrlOpener opener);

// Opens the URL with `opener` (the process's when empty). When that fails, shows the text of
// `failedKey` followed by the address or file path to open by hand. True when it opened.
bool OpenInBrowser(const QUrl& url, const std::string& failedKey, const UrlOpener& opener = {});

// The address or path the message names: a local file as its path, anything else as written.
std::string AddressToOpenByHand(const QUrl& url);

}  // namespace kx
