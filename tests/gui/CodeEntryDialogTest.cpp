// Manual code entry: adding lines, removal, the OK checks and view-only mode.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "codes/gui/CodeEntryDialog.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

// Gathers the list's item texts in row order so a test can compare the whole list in one
// assertion.
QStringList Lines(const CodeEntryDialog& dialog) {
    QStringList lines;
    for (int i = 0; i < dialog.CodeList()->count(); ++i) {
        lines << dialog.CodeList()->item(i)->text();
    }
    return lines;
}

// Focus comes first and the text arrives as key events, so any per-key filtering or undoing in the
// dialog applies; setText would bypass that.
void TypeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Add is the default button, so Return in the code field adds a line instead of accepting. The
// field lowers the case as keys arrive. The added line is trimmed, it becomes the current row, and
// the input is cleared.
TEST(CodeEntryDialogTest, EnterAddsTheLineInLowerCase) {
    test::ScriptedPrompt prompt;
    CodeEntryDialog dialog(CodeEntryFields{});
    dialog.show();
    EXPECT_TRUE(dialog.AddButton()->isDefault());
    // The surrounding spaces survive typing (next check) but are gone from the list line, so
    // trimming happens when the line is added, not while typing.
    TypeInto(dialog.CodeInput(), "  0A1B2C3D ");
    EXPECT_EQ(dialog.CodeInput()->text(), "  0a1b2c3d ");  // the field takes lower case only
    QTest::keyClick(dialog.CodeInput(), Qt::Key_Return);
    EXPECT_EQ(Lines(dialog), QStringList{"0a1b2c3d"});
    EXPECT_EQ(dialog.CodeList()->currentRow(), 0);
    EXPECT_TRUE(dialog.CodeInput()->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());  // Enter added a line; it did not close the dialog
    // A valid line raises no message box at all.
    EXPECT_EQ(prompt.Count(), 0u);
}

// Enter in a name field moves on, as far as the code field; it never adds a code (which a name
// is not) nor says "Not a valid code".
TEST(CodeEntryDialogTest, EnterInANameFieldMovesOnAndAddsNothing) {
    test::ScriptedPrompt prompt;
    CodeEntryDialog dialog(CodeEntryFields{});
    dialog.show();
    // The focus checks below read hasFocus, which needs the dialog to be the active window, so the
    // test waits for activation first.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    TypeInto(dialog.GameNameEdit(), "Meadow Farm");
    QTest::keyClick(dialog.GameNameEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.CodeNameEdit()->hasFocus());
    TypeInto(dialog.CodeNameEdit(), "Max Seeds");
    QTest::keyClick(dialog.CodeNameEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.CodeInput()->hasFocus());
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_EQ(dialog.CodeList()->count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.CodeInput()->accessibleName(), "Code to add");
    EXPECT_EQ(dialog.GameNameEdit()->accessibleName(), "Game Name");
}

TEST(CodeEntryDialogTest, InvalidLinesAreRefusedAndKept) {
    // Each value fails a different way: seven and nine characters (eight is accepted elsewhere), a
    // non-hex letter, a blank, and inner spaces. Each value gets a fresh dialog and prompt, so one
    // refusal cannot affect the next.
    for (const char* bad : {"1234567", "123456789", "1234567g", " ", "12 34 5678"}) {
        test::ScriptedPrompt prompt;
        CodeEntryDialog dialog(CodeEntryFields{});
        dialog.show();
        TypeInto(dialog.CodeInput(), bad);
        QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
        EXPECT_TRUE(prompt.Saw("Not a valid code")) << bad;
        // The refused text stays in the field as typed, so the user can correct it rather than
        // retype it.
        EXPECT_EQ(dialog.CodeInput()->text(), bad);
        EXPECT_EQ(dialog.CodeList()->count(), 0);
    }
}

// NormalizeCode edits the string in place and returns whether it is a valid line. For example,
// "\t0A1b2C3d\r\n" loses the tab and CR/LF and is lowered to "0a1b2c3d". An empty string is
// invalid.
TEST(CodeEntryDialogTest, NormalizeCodeFollowsTheCodeLineRule) {
    struct Case {
        std::string in;
        bool valid;
        std::string out;
    };
    const Case cases[] = {{"\t0A1b2C3d\r\n", true, "0a1b2c3d"}, {"deadBEEF", true, "deadbeef"},
                          {"1234567", false, "1234567"},        {"123456789", false, "123456789"},
                          {"1234567z", false, "1234567z"},      {"", false, ""}};
    for (Case c : cases) {
        std::string text = c.in;
        EXPECT_EQ(CodeEntryDialog::NormalizeCode(text), c.valid) << c.in;
        EXPECT_EQ(text, c.out);
    }
}

// Each removal moves the removed text into the code input, replacing what it held. Trace: rows
// 1,2,3; removing row 0 leaves 2,3 with input 00000001. Removing row 1 (00000003) leaves current
// row 0. Removing again empties the list, the current row becomes -1, and the input holds
// 00000002.
TEST(CodeEntryDialogTest, RemovingTheOnlyLinePutsItBackIntoTheInput) {
    CodeEntryFields fields;
    fields.codes = {"00000001", "00000002", "00000003"};
    CodeEntryDialog dialog(fields);
    dialog.show();
    TypeInto(dialog.GameNameEdit(), "Typed game");
    dialog.CodeList()->setCurrentRow(0);
    QTest::mouseClick(dialog.RemoveSelectedButton(), Qt::LeftButton);
    EXPECT_EQ(Lines(dialog), (QStringList{"00000002", "00000003"}));
    EXPECT_EQ(dialog.CodeList()->currentRow(), 0);
    EXPECT_EQ(dialog.CodeInput()->text(), "00000001");
    EXPECT_EQ(dialog.GameNameEdit()->text(), "Typed game");  // typed text is not lost
    dialog.CodeList()->setCurrentRow(1);
    QTest::mouseClick(dialog.RemoveSelectedButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.CodeList()->currentRow(), 0);
    QTest::mouseClick(dialog.RemoveSelectedButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.CodeList()->count(), 0);
    EXPECT_EQ(dialog.CodeList()->currentRow(), -1);
    EXPECT_EQ(dialog.CodeInput()->text(), "00000002");
}

// Remove All asks first. No keeps both lines, Yes empties the list, and an already empty list asks
// nothing, so the count stays at two.
TEST(CodeEntryDialogTest, RemoveAllAsksAndActsOnlyOnYes) {
    test::ScriptedPrompt prompt;
    CodeEntryFields fields;
    fields.codes = {"00000001", "00000002"};
    CodeEntryDialog dialog(fields);
    // The answer is scripted before the click because the click shows the question at once and
    // takes the scripted reply.
    prompt.Answer(IDNO);
    QTest::mouseClick(dialog.RemoveAllButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.CodeList()->count(), 2);
    prompt.Answer(IDYES);
    QTest::mouseClick(dialog.RemoveAllButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.CodeList()->count(), 0);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_TRUE(prompt.SawId(260));
    // The low four bits of a Win32 message box type select its button set, so the mask compares
    // only that part.
    EXPECT_EQ(prompt.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
    EXPECT_NE(prompt.Shown()[0].type & MB_DEFBUTTON2, 0u) << "Enter answers No";
    QTest::mouseClick(dialog.RemoveAllButton(), Qt::LeftButton);  // empty: no question
    EXPECT_EQ(prompt.Count(), 2u);
}

// Each case fixes the field that failed in the one before, so the expected id moves on to the next
// check. Both names accept twenty characters and refuse twenty-one. A dialog without a code line
// fails even with valid names, and only the last case passes everything.
TEST(CodeEntryDialogTest, OkChecksTheNamesInOrder) {
    struct Case {
        QString game;
        QString code;
        bool withLine;
        int message;  // 0: accepted
    };
    // Twenty characters is the accepted length; the cases built from it plus one character are
    // refused.
    const QString twenty(20, 'g');
    const Case cases[] = {
        {"", "Infinite HP", true, 359},
        {twenty + "x", "Infinite HP", true, 376},
        {twenty, "", true, 360},
        {twenty, QString(21, 'c'), true, 377},
        {twenty, QString(20, 'c'), false, 358},
        {twenty, QString(20, 'c'), true, 0},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompt prompt;
        CodeEntryFields fields;
        if (c.withLine) {
            fields.codes = {"0123abcd"};
        }
        CodeEntryDialog dialog(fields);
        dialog.show();
        dialog.GameNameEdit()->setText(c.game);
        dialog.CodeNameEdit()->setText(c.code);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        if (c.message == 0) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(prompt.Count(), 0u);
            EXPECT_EQ(dialog.Result().gameName, std::string(20, 'g'));
        } else {
            EXPECT_TRUE(prompt.SawId(c.message)) << c.message;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.GameNameEdit()->text(), c.game);  // what was typed stays
        }
    }
}

// Flags 1 go in but 0 comes out, so accepting an edit does not carry the old flags over. Names,
// code lines and notes return unchanged.
TEST(CodeEntryDialogTest, AnEditedCheatComesBackWithFlags0) {
    test::ScriptedPrompt prompt;
    CodeEntryFields fields;
    fields.gameName = "Golden Sun";
    fields.cheatName = "Master Code";
    fields.codes = {"00001234", "00005678", "0000abcd"};
    fields.notes = "Must be on.\nFirst line.";
    fields.flags = 1;
    CodeEntryDialog dialog(fields);
    dialog.show();
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CodeEntryFields& result = dialog.Result();
    EXPECT_EQ(result.flags, 0u);
    EXPECT_EQ(result.gameName, "Golden Sun");
    EXPECT_EQ(result.cheatName, "Master Code");
    EXPECT_EQ(result.codes, fields.codes);  // an odd number of lines is fine
    EXPECT_EQ(result.notes, "Must be on.\nFirst line.");
}

// When the notes editor is not typed in, the original CRLF text is returned byte for byte, even
// though another field changed. Once it is typed in, the text is read back from the editor with no
// \r left. The typed case checks only that no \r remains and that the last character is the typed
// one.
TEST(CodeEntryDialogTest, NotesKeepTheirLineEndsUnlessTheUserChangesThem) {
    const std::string crlf = "Must be on.\r\nFirst line.\r\n\r\nThird.\r";
    struct Case {
        const char* typed;  // appended to the notes; nullptr: notes untouched
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, crlf},
        {"!", "Must be on.\nFirst line.\n\nThird.\n!"},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompt prompt;
        CodeEntryFields fields;
        fields.gameName = "Golden Sun";
        fields.cheatName = "Master Code";
        fields.codes = {"00001234"};
        fields.notes = crlf;
        CodeEntryDialog dialog(fields);
        dialog.show();
        // Other fields change; the notes stay as they were unless typed in.
        dialog.CodeNameEdit()->setText("Master Code 2");
        if (c.typed != nullptr) {
            // The cursor goes to the end so the typed character lands after the existing text,
            // which the back() check relies on.
            dialog.NotesEdit()->moveCursor(QTextCursor::End);
            TypeInto(dialog.NotesEdit(), c.typed);
        }
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Result().cheatName, "Master Code 2");
        // This must hold both ways: a \r is still present when the notes are untouched and gone
        // when they were typed in.
        EXPECT_EQ(dialog.Result().notes.find('\r') == std::string::npos, c.typed != nullptr);
        if (c.typed == nullptr) {
            EXPECT_EQ(dialog.Result().notes, c.expected);
        } else {
            EXPECT_EQ(dialog.Result().notes.back(), '!');
        }
    }
}

// View-only mode reverts typing in every field and disables OK, Add and the code input. Cancel is
// the default button, so Return in a name field closes the dialog as Rejected, whereas in the
// editable case it moves focus on.
TEST(CodeEntryDialogTest, ViewOnlyUndoesTypingAndEnterClosesAsCancel) {
    CodeEntryFields fields;
    fields.gameName = "Metroid";
    fields.cheatName = "Max Missiles";
    fields.codes = {"11112222"};
    fields.notes = "Online";
    fields.viewOnly = true;
    CodeEntryDialog dialog(fields);
    dialog.show();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_FALSE(dialog.CodeInput()->isEnabled());
    EXPECT_TRUE(dialog.CancelButton()->isDefault());
    TypeInto(dialog.GameNameEdit(), "X");
    TypeInto(dialog.CodeNameEdit(), "Y");
    TypeInto(dialog.NotesEdit(), "Z");
    EXPECT_EQ(dialog.GameNameEdit()->text(), "Metroid");
    EXPECT_EQ(dialog.CodeNameEdit()->text(), "Max Missiles");
    EXPECT_EQ(dialog.NotesEdit()->toPlainText(), "Online");
    QTest::keyClick(dialog.CodeNameEdit(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The lock reverts typing in the game name alone; the cheat name still takes input.
TEST(CodeEntryDialogTest, ALockedGameNameUndoesTypingOnlyThere) {
    CodeEntryFields fields;
    fields.gameName = "Metroid";
    fields.gameNameLocked = true;
    CodeEntryDialog dialog(fields);
    dialog.show();
    TypeInto(dialog.GameNameEdit(), "X");
    EXPECT_EQ(dialog.GameNameEdit()->text(), "Metroid");
    TypeInto(dialog.CodeNameEdit(), "New");
    EXPECT_EQ(dialog.CodeNameEdit()->text(), "New");
}

// A game name holding a character Windows-1252 lacks keeps the dialog open with one message that
// names that character's code point. The é, which Windows-1252 holds, is not named. Once the other
// character is removed, OK accepts.
TEST(CodeEntryDialogTest, TextThatWindows1252CannotHoldIsRefusedWithAMessage) {
    test::ScriptedPrompt prompt;
    CodeEntryFields fields;
    fields.codes = {"0123abcd"};
    CodeEntryDialog dialog(fields);
    dialog.show();
    dialog.GameNameEdit()->setText(QString::fromUtf8("Pok\xc3\xa9mon \xe2\x98\x85"));
    dialog.CodeNameEdit()->setText("Rare Candy");
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_NE(prompt.Texts()[0].find("U+2605"), std::string::npos);
    EXPECT_EQ(prompt.Texts()[0].find("U+00E9"), std::string::npos);  // é is stored as 0xE9
    dialog.GameNameEdit()->setText(QString::fromUtf8("Pok\xc3\xa9mon"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // The result is stored as single Windows-1252 bytes, so é becomes one byte and not its two
    // UTF-8 bytes.
    EXPECT_EQ(dialog.Result().gameName, "Pok\xe9mon");
}

}  // namespace
}  // namespace kx
