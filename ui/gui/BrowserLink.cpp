/*
 * Opens a URL through a process-wide opener that tests can replace, falling back to
 * QDesktopServices when none is set; on failure it shows the failedKey message followed by the
 * address to open by hand.
 */
#include "ui/gui/BrowserLink.h"

#include <QDesktopServices>

#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "ui/gui/GuiText.h"

namespace kx {
namespace {

UrlOpener& ProcessOpener() {
    static UrlOpener opener;
    return opener;
}

}  // namespace

void SetBrowserOpener(UrlOpener opener) {
    ProcessOpener() = std::move(opener);
}

std::string AddressToOpenByHand(const QUrl& url) {
    // Message texts are Windows-1252; a path that cannot be written so is shown as it is stored.
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return ToCore(shown).value_or(PathToCore(shown));
}

bool OpenInBrowser(const QUrl& url, const std::string& failedKey, const UrlOpener& opener) {
    const UrlOpener& chosen = opener ? opener : ProcessOpener();
    // An empty URL counts as a failure without trying any opener, and the message then names no
    // address.
    const bool opened = !url.isEmpty() && (chosen ? chosen(url) : QDesktopServices::openUrl(url));
    if (!opened) {
        std::string text = NamedString(failedKey);
        if (!url.isEmpty()) {
            text += "\n" + NamedString("OpenByHand") + "\n" + AddressToOpenByHand(url);
        }
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return opened;
}

}  // namespace kx
