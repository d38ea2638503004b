#pragma once
// "Manual Code Entry": one cheat typed in (game name, code name, code lines one at a time, notes),
// shown filled for an edit, with the game name fixed for "New Code", or read-only for an online
// cheat. "Add Code" is the default button, so Enter in the code field adds a line.

#include <QDialog>
#include <QString>
#include <string>

#include "platform/Interaction.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kx {

class CodeEntryDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CodeEntryDialog(const CodeEntryFields& fields, QWidget* parent = nullptr);

    // After OK: the game name, the cheat (flags 0) with the list's lines in order, the notes.
    const CodeEntryFields& Result() const { return result_; }

    // The code-line rule: eight hexadecimal digits in any case, surrounded by spaces, tabs, CR or
    // LF; on success the text becomes the eight digits in lower case.
    static bool NormalizeCode(std::string& text);

    // The fields and buttons, numbered Ctl::EntryGameName ... Ctl::EntryRemoveAll.
    QLineEdit* GameNameEdit() const { return gameName_; }
    QLineEdit* CodeNameEdit() const { return codeName_; }
    QLineEdit* CodeInput() const { return codeInput_; }
    QListWidget* CodeList() const { return codeList_; }
    QPlainTextEdit* NotesEdit() const { return notes_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveSelectedButton() const { return removeSelected_; }
    QPushButton* RemoveAllButton() const { return removeAll_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void TakeTexts();
    void PutTexts();
    void OnGameNameChanged();
    void OnOtherTextChanged();
    void OnCodeInputEdited(const QString& text);
    void AddCode();
    void RemoveSelectedCode();
    void RemoveAllCodes();

    bool viewOnly_;
    bool gameNameLocked_;
    bool putting_ = false;
    QString gameText_;
    QString codeNameText_;
    QString notesText_;
    QString codeInputText_;
    // The notes handed in, byte for byte, and as the edit shows them: the edit turns CR LF into
    // LF, so untouched notes are given back as they came.
    std::string notesGiven_;
    QString notesShown_;
    CodeEntryFields result_;

    QLineEdit* gameName_;
    QLineEdit* codeName_;
    QLineEdit* codeInput_;
    QListWidget* codeList_;
    QPlainTextEdit* notes_;
    QPushButton* add_;
    QPushButton* removeSelected_;
    QPushButton* removeAll_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace kx
