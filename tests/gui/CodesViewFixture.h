#pragma once
// The surroundings of a codes view test: a stand-in main window holding a CCodesPage, the PC
// database in a fresh program folder, scripted message boxes and dialogs, a link of its own for
// the virtual cartridge, and helpers that work the lists and buttons as a person does.

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "codes/CodeLibrary.h"
#include "codes/gui/CCodesPage.h"
#include "link/CartState.h"
#include "link/DeviceLink.h"
#include "platform/MessageTarget.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"

namespace kx {

class CCheckedList;

namespace test {

Cheat MakeCheat(std::string name, std::vector<std::string> codes, int checked = 0);

// "Game/Cheat" for every cheat of a library, in library order.
std::vector<std::string> CheatNames(const CodeLibrary& library);
std::vector<std::string> CheatNames(const std::vector<CartGame>& games);
// The texts and check values of a list's rows.
std::vector<std::string> Rows(const CCheckedList* list);
std::vector<int> Checks(const CCheckedList* list);

// A cartridge holding these games, each cheat with one code word.
CartState CartWith(const std::vector<std::pair<std::string, std::vector<std::string>>>& games);

class CodesViewFixture : public ::testing::Test {
  protected:
    CodesViewFixture();
    ~CodesViewFixture() override;

    // Makes the view (showing the PC database) once the test has prepared the database.
    CCodesPage& View();
    // Shows a source and, for the cartridge, waits for the read to end.
    void Show(int source);
    // Waits until no code-list worker is reported as running: the progress window closed and
    // the main window enabled again.
    bool WaitForWorker();

    void ClickBox(CCheckedList* list, int row);
    void ClickRow(CCheckedList* list, int row);
    void DoubleClickRow(CCheckedList* list, int row);
    // A right click over a list of the current source page.
    void ContextMenu(CCheckedList* list);
    void Press(int buttonId);

    std::string DatabaseFile() const { return dir_.File("PCDatabase.qbc"); }
    bool DatabaseWritten() const;
    CodeLibrary DatabaseOnDisk() const;

    ScriptedPrompt prompt_;
    ScriptedInteraction interaction_;
    TempDir dir_;
    TempDir tmp_;
    EnvGuard tmpdir_;
    std::string savedDirectory_;
    QWidget mainWindow_;
    MessageQueue searchMessages_;
    DeviceLink link_;
    std::unique_ptr<CCodesPage> view_;
};

}  // namespace test
}  // namespace kx
