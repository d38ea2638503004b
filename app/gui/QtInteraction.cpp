/*
 * Carries out the program's Interaction requests with Qt: file, save and folder dialogs, popup
 * menus and the program's own question dialogs. Each request method wraps its work in
 * RunOnGuiThread and returns what that lambda returns. Dialogs are parented to the active window
 * and run through ExecQuestion. InstallAdapters registers one static instance through
 * SetInteraction and installs the skin message-box hook. WaitWhileResponsive and WaitCursorPause
 * cover the waits the rest of the program asks for.
 */
#include "app/gui/QtInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <chrono>
#include <thread>

#include "codes/gui/CodeEntryDialog.h"
#include "ui/gui/GameNameDialog.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/GuiThread.h"
#include "ui/gui/MenuAnchor.h"
#include "ui/gui/SaveDetailsDialog.h"
#include "ui/gui/SkinMessageBox.h"
#include "ui/gui/UpgradeDialog.h"
#include "ui/gui/WindowPlacement.h"

namespace kx {
namespace {

// QApplication::activeWindow gives null when none of the program's windows is active; the dialog
// is then top-level.
QWidget* DialogParent() {
    return QApplication::activeWindow();
}

QString StartPath(const FileDialogRequest& request) {
    return QtInteraction::DialogStartPath(request.initialPath);
}

// The request's check box under the file list of the dialog (Qt's own dialog, which has a
// layout to put it in); null when the request has none.
QCheckBox* AddCheckBox(QFileDialog& dialog, const FileDialogRequest& request) {
    // An empty text means the request wants no box, and TakeCheckBox will then write false.
    if (request.checkBoxText.empty()) {
        return nullptr;
    }
    // A native dialog has no Qt layout to add to, so asking for a box forces Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // If the layout is not a grid, no box is added; the answer then comes out false.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) {
        return nullptr;
    }
    auto* box = new QCheckBox(FromCore(request.checkBoxText), &dialog);
    box->setAccessibleName(box->text());
    // The box goes on a new last row spanning every column, under the file list.
    grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    if (request.checkBoxForSize) {
        box->setEnabled(false);
        // The box starts disabled and follows the highlighted entry: it is enabled only for a
        // regular file whose size passes the test, so a folder or no selection keeps it off.
        QObject::connect(
            &dialog, &QFileDialog::currentChanged, box,
            [box, test = request.checkBoxForSize](const QString& path) {
                QFileInfo file(path);
                box->setEnabled(file.isFile() && test(static_cast<uint64_t>(file.size())));
            });
    }
    return box;
}

// Called only after the dialog was accepted, so a cancelled dialog leaves the caller's answer
// untouched. A missing or disabled box yields false even when it is ticked.
void TakeCheckBox(const QCheckBox* box, const FileDialogRequest& request) {
    if (request.checkBoxAnswer != nullptr) {
        *request.checkBoxAnswer = box != nullptr && box->isEnabled() && box->isChecked();
    }
}

}  // namespace

QString QtInteraction::DialogStartPath(const std::string& initialPath) {
    QString path = PathFromCore(initialPath);
    // A wildcard name ("*.*") only picks what a Windows dialog lists; here the filter does that,
    // and the dialog opens in the folder with an empty file name.
    const int slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    if (name.contains('*') || name.contains('?')) {
        path.truncate(slash + 1);
    }
    return path;
}

void QtInteraction::InstallAdapters() {
    // The static instance lives until the program ends; a second call registers the same object
    // again.
    static QtInteraction interaction;
    SetInteraction(&interaction);
    SkinMessageBox::InstallHook();
}

QString QtInteraction::QtFilter(const std::string& filter) {
    // Pairs of (description, pattern) separated by '|', ended by "||".
    const QStringList parts = FromCore(filter).split('|');
    QStringList out;
    // The step of two keeps description and pattern paired, and i + 1 < size drops a description
    // with no pattern. For "Codes|*.qbc;*.kxc|All|*.*||" the split gives an empty description
    // after "*.*", which stops the loop, and the result is "Codes (*.qbc *.kxc);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        QString description = parts[i];
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        // A description that already contains '(' is taken to show its own patterns and is kept as
        // it is.
        out << (description.contains('(') ? description : description + " (" + pattern + ")");
    }
    return out.join(";;");
}

std::vector<std::string> QtInteraction::OpenFiles(const FileDialogRequest& request) {
    return RunOnGuiThread([&request] {
        std::vector<std::string> paths;
        QFileDialog dialog(DialogParent(), FromCore(request.title), StartPath(request),
                           QtFilter(request.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // allowMultiple picks between several existing files and exactly one.
        dialog.setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
        QCheckBox* box = AddCheckBox(dialog, request);
        // Any result other than Accepted returns the empty list before the box is read.
        if (ExecQuestion(&dialog) != QDialog::Accepted) {
            return paths;
        }
        TakeCheckBox(box, request);
        for (const QString& path : dialog.selectedFiles()) {
            if (!path.isEmpty()) {
                paths.push_back(PathToCore(path));
            }
        }
        return paths;
    });
}

std::optional<std::string> QtInteraction::SaveFile(const FileDialogRequest& request) {
    return RunOnGuiThread([&request]() -> std::optional<std::string> {
        QFileDialog dialog(DialogParent(), FromCore(request.title), StartPath(request),
                           QtFilter(request.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt appends this suffix only when the typed name has none.
        dialog.setDefaultSuffix(FromCore(request.defaultExtension));
        // The option is the inverse of promptOverwrite, so true here means the dialog asks before
        // overwriting.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.promptOverwrite);
        QCheckBox* box = AddCheckBox(dialog, request);
        if (ExecQuestion(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        TakeCheckBox(box, request);
        return PathToCore(dialog.selectedFiles().front());
    });
}

std::optional<std::string> QtInteraction::BrowseFolder(const std::string& title) {
    return RunOnGuiThread([&title]() -> std::optional<std::string> {
        QFileDialog dialog(DialogParent(), FromCore(title));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // Cancel or an empty selection both give nullopt, so callers never receive an empty folder
        // path.
        if (ExecQuestion(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty() ||
            dialog.selectedFiles().front().isEmpty()) {
            return std::nullopt;
        }
        return PathToCore(dialog.selectedFiles().front());
    });
}

int QtInteraction::PopupMenu(const std::vector<std::string>& items) {
    return RunOnGuiThread([&items] {
        QMenu menu(DialogParent());
        menu.setStyleSheet(
            "QMenu { background: #26292f; color: #ffffff; border: 1px solid #565c68; }"
            "QMenu::item { padding: 4px 20px; } QMenu::item:selected { background: #0000ff; }");
        for (size_t i = 0; i < items.size(); ++i) {
            // Each action stores its own index, so the chosen index is right even when two items
            // have the same text.
            menu.addAction(FromCore(items[i]))->setData(static_cast<int>(i));
        }
        QAction* chosen = menu.exec(TakeMenuAnchor());
        // Returns -1 when the menu is dismissed without a choice.
        return chosen == nullptr ? -1 : chosen->data().toInt();
    });
}

UpgradeAnswer QtInteraction::AskUpgrade(const UpgradeQuestion& question) {
    return RunOnGuiThread([&question] {
        UpgradeDialog dialog(question, DialogParent());
        // The dialog's Answer is returned however the dialog was closed; the result of
        // ExecQuestion is not checked.
        ExecQuestion(&dialog);
        return dialog.Answer();
    });
}

std::optional<CodeEntryFields> QtInteraction::EditCheat(const CodeEntryFields& fields) {
    return RunOnGuiThread([&fields]() -> std::optional<CodeEntryFields> {
        CodeEntryDialog dialog(fields, DialogParent());
        // Only an accepted dialog yields fields; any other close gives nullopt.
        if (ExecQuestion(&dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Result();
    });
}

std::optional<std::string> QtInteraction::AskGameName(const std::string& current) {
    return RunOnGuiThread([&current]() -> std::optional<std::string> {
        GameNameDialog dialog(current, DialogParent());
        // Only an accepted dialog gives a name; any other close gives nullopt.
        if (ExecQuestion(&dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Name();
    });
}

std::optional<SaveDetailsFields> QtInteraction::EditSaveDetails(const SaveDetailsFields& fields) {
    return RunOnGuiThread([&fields]() -> std::optional<SaveDetailsFields> {
        SaveDetailsDialog dialog(fields, DialogParent());
        // Only an accepted dialog gives the edited details; any other close gives nullopt.
        if (ExecQuestion(&dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Fields();
    });
}

bool QtInteraction::WaitWhileResponsive(const std::function<bool()>& done, int maxMs) {
    // Off the GUI thread there is no event loop here to keep running, so the base Interaction
    // handles the wait.
    if (!OnGuiThread()) {
        return Interaction::WaitWhileResponsive(done, maxMs);
    }
    QElapsedTimer clock;
    clock.start();
    // done is tested before the clock, so a condition that already holds returns true even when
    // maxMs is 0. Otherwise it returns false once maxMs has passed.
    while (!done()) {
        if (clock.elapsed() >= maxMs) {
            return false;
        }
        // Paints and timers go on; clicks and keys wait, so no command starts meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        // Each round handles events for at most 10 ms and then sleeps 5 ms, so done is polled at
        // least 5 ms apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void QtInteraction::WaitCursorPause(int firstMs, int secondMs) {
    RunOnGuiThread([firstMs, secondMs] {
        // The pause is meant to be seen: the hourglass shows while the GUI thread sleeps.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Letting pending events run makes the wait cursor appear before the sleep blocks the
        // thread.
        QApplication::processEvents();
        // A negative firstMs counts as no wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, firstMs)));
        QApplication::restoreOverrideCursor();
        // The second pause runs with the normal cursor and still blocks the GUI thread.
        if (secondMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(secondMs));
        }
    });
}

}  // namespace kx
