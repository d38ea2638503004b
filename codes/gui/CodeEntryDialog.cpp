/*
 * Builds the cheat entry dialog from a CodeEntryFields and, on OK, checks what was typed and
 * stores it as the result. The fields' texts are mirrored in QString members: TakeTexts copies
 * them out of the widgets and PutTexts writes them back, with putting_ set so that the change
 * handlers ignore the dialog's own writes. In a view, and for a locked game name, those handlers
 * put the stored texts back, so any edit is undone at once. AddCode lists a typed line only after
 * NormalizeCode accepts it, and accept runs the name, notes and code checks in order before
 * filling result_.
 */
#include "codes/gui/CodeEntryDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {
namespace {

// Auto-default is off so that a focused button does not take over Enter; only the button made
// default below (Add Code, or Cancel in a view) answers it.
QPushButton* MakeButton(const char* key, QWidget* parent) {
    auto* button = new QPushButton(FromCore(NamedString(key)), parent);
    button->setAutoDefault(false);
    return button;
}

// A field's label, which also names the field for assistive technology.
QLabel* MakeLabel(const char* key, QWidget* parent, QWidget* field = nullptr) {
    // The accessible name is set only when the field has none, so a name given earlier is kept.
    auto* label = new QLabel(FromCore(NamedString(key)), parent);
    if (field != nullptr) {
        label->setBuddy(field);
        if (field->accessibleName().isEmpty()) {
            field->setAccessibleName(label->text());
        }
    }
    return label;
}

}  // namespace

// Works on a copy, so the text is untouched on failure. Example: "  12AB34CD\n" is lowered to "
// 12ab34cd\n", the first non-blank is at 2 and the last at 9, leaving "12ab34cd", which passes.
// "12ab 34cd" keeps nine characters and fails.
bool CodeEntryDialog::NormalizeCode(std::string& text) {
    std::string copy;
    copy.reserve(text.size());
    for (char c : text) {
        copy += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const char* blanks = " \n\r\t";
    const size_t first = copy.find_first_not_of(blanks);
    // Empty or all-blank text is refused here, before the substring is taken.
    if (first == std::string::npos) {
        return false;
    }
    // The last non-blank exists whenever a first one does, so the length is never negative.
    copy = copy.substr(first, copy.find_last_not_of(blanks) - first + 1);
    if (copy.size() != 8 || copy.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    text = copy;
    return true;
}

CodeEntryDialog::CodeEntryDialog(const CodeEntryFields& fields, QWidget* parent)
    : QDialog(parent, Skin::DialogFlags()),
      viewOnly_(fields.viewOnly),
      gameNameLocked_(fields.gameNameLocked) {
    // A cheat of the online results can only be looked at; its title says so.
    setWindowTitle(FromCore(NamedString(viewOnly_ ? "ViewCode" : "ManualCodeEntry")));
    setStyleSheet(Skin::DialogStyleSheet());
    setFont(Skin::Font(true));

    gameName_ = new QLineEdit(this);
    gameName_->setObjectName(QString::number(Ctl::EntryGameName));
    codeName_ = new QLineEdit(this);
    codeName_->setObjectName(QString::number(Ctl::EntryCodeName));
    codeInput_ = new QLineEdit(this);
    codeInput_->setObjectName(QString::number(Ctl::EntryCode));
    codeInput_->setPlaceholderText("0123abcd");
    codeList_ = new QListWidget(this);
    codeList_->setObjectName(QString::number(Ctl::EntryCodeList));
    codeList_->setMinimumHeight(120);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QString::number(Ctl::EntryNotes));
    notes_->setMinimumHeight(80);
    notes_->setTabChangesFocus(true);  // Tab leaves the notes for the buttons below them
    notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    add_ = MakeButton("AddCode", this);
    removeSelected_ = MakeButton("RemoveSelectedCode", this);
    removeAll_ = MakeButton("RemoveAllCodes", this);
    ok_ = MakeButton("OK", this);
    cancel_ = MakeButton("Cancel", this);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    // These names are set before MakeLabel runs, so the "Codes" label does not replace them.
    codeInput_->setAccessibleName(QStringLiteral("Code to add"));
    codeList_->setAccessibleName(QStringLiteral("Codes of the cheat"));
    grid->addWidget(MakeLabel("GameName", this, gameName_), 0, 0);
    grid->addWidget(gameName_, 0, 1, 1, 2);
    grid->addWidget(MakeLabel("CodeName", this, codeName_), 1, 0);
    grid->addWidget(codeName_, 1, 1, 1, 2);
    grid->addWidget(MakeLabel("Codes", this, codeInput_), 2, 0);
    grid->addWidget(codeInput_, 2, 1);
    grid->addWidget(add_, 2, 2);
    auto* removal = new QVBoxLayout;
    removal->addWidget(removeSelected_);
    removal->addWidget(removeAll_);
    removal->addStretch();
    grid->addWidget(codeList_, 3, 1);
    grid->addLayout(removal, 3, 2);
    grid->addWidget(MakeLabel("Notes", this, notes_), 4, 0, Qt::AlignTop);
    grid->addWidget(notes_, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    resize(440, 380);

    connect(add_, &QPushButton::clicked, this, &CodeEntryDialog::AddCode);
    connect(removeSelected_, &QPushButton::clicked, this, &CodeEntryDialog::RemoveSelectedCode);
    connect(removeAll_, &QPushButton::clicked, this, &CodeEntryDialog::RemoveAllCodes);
    // OK goes through the overridden accept, so its checks always run before the dialog closes.
    connect(ok_, &QPushButton::clicked, this, &CodeEntryDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &CodeEntryDialog::reject);

    // Start: the view-only set-up, the lines handed in, then the texts.
    if (viewOnly_) {
        ok_->setEnabled(false);
        codeInput_->setEnabled(false);
        add_->setEnabled(false);
        removeSelected_->setEnabled(false);
        removeAll_->setEnabled(false);
        cancel_->setDefault(true);
        // Read-only rather than disabled: the texts stay selectable and look like a view.
        gameName_->setReadOnly(true);
        codeName_->setReadOnly(true);
        notes_->setReadOnly(true);
    } else {
        add_->setDefault(true);
        gameName_->setReadOnly(gameNameLocked_);
    }
    // The handed-in lines go straight into the list, without NormalizeCode.
    for (const std::string& line : fields.codes) {
        codeList_->addItem(FromCore(line));
    }
    gameText_ = FromCore(fields.gameName);
    codeNameText_ = FromCore(fields.cheatName);
    notesText_ = FromCore(fields.notes);
    // The change signals are not connected yet, so this first fill reaches no handler.
    PutTexts();
    notesGiven_ = fields.notes;
    // The notes are read back as the edit shows them; accept compares against this to tell
    // untouched notes from edited ones.
    notesShown_ = notes_->toPlainText();
    notesText_ = notesShown_;

    // textEdited, unlike textChanged, is not sent by setText, so the lower-casing in
    // OnCodeInputEdited does not call itself again.
    connect(gameName_, &QLineEdit::textChanged, this, &CodeEntryDialog::OnGameNameChanged);
    connect(codeName_, &QLineEdit::textChanged, this, &CodeEntryDialog::OnOtherTextChanged);
    connect(notes_, &QPlainTextEdit::textChanged, this, &CodeEntryDialog::OnOtherTextChanged);
    connect(codeInput_, &QLineEdit::textEdited, this, &CodeEntryDialog::OnCodeInputEdited);

    // The focus starts in the first field that can be typed in; a view starts on its button.
    QWidget* first = viewOnly_         ? static_cast<QWidget*>(cancel_)
                     : gameNameLocked_ ? static_cast<QWidget*>(codeName_)
                                       : static_cast<QWidget*>(gameName_);
    first->setFocus(Qt::OtherFocusReason);

    // Enter in the name fields moves on to the next field; only in the code field does it add
    // the code (the default button), which a name is not. A view keeps Enter for its Cancel.
    if (!viewOnly_) {
        // Only an editable dialog filters these keys; a view leaves Enter to its default Cancel
        // button.
        gameName_->installEventFilter(this);
        codeName_->installEventFilter(this);
    }
}

// Returning true swallows the key, so the default Add Code button never sees an Enter from a name
// field. A locked game name sends the focus past the code name to the code field.
bool CodeEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == gameName_ || watched == codeName_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (watched == gameName_ && !gameNameLocked_ ? static_cast<QWidget*>(codeName_)
                                                      : static_cast<QWidget*>(codeInput_))
                ->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CodeEntryDialog::TakeTexts() {
    gameText_ = gameName_->text();
    codeNameText_ = codeName_->text();
    notesText_ = notes_->toPlainText();
    codeInputText_ = codeInput_->text();
}

void CodeEntryDialog::PutTexts() {
    putting_ = true;
    // Each field is set only when it differs, so an unchanged field sends no change signal.
    if (gameName_->text() != gameText_) {
        gameName_->setText(gameText_);
    }
    if (codeName_->text() != codeNameText_) {
        codeName_->setText(codeNameText_);
    }
    if (notes_->toPlainText() != notesText_) {
        notes_->setPlainText(notesText_);
    }
    if (codeInput_->text() != codeInputText_) {
        codeInput_->setText(codeInputText_);
    }
    putting_ = false;
}

// Also fires after a user edit of a read-only or locked field, e.g. a paste; putting the stored
// texts back reverts it.
void CodeEntryDialog::OnGameNameChanged() {
    if (!putting_ && (viewOnly_ || gameNameLocked_)) {
        PutTexts();
    }
}

// The code name and notes are locked only in a view, so only then are their edits reverted.
void CodeEntryDialog::OnOtherTextChanged() {
    if (!putting_ && viewOnly_) {
        PutTexts();
    }
}

void CodeEntryDialog::OnCodeInputEdited(const QString& text) {
    // The code field takes lower case only, as it is typed.
    const QString lower = text.toLower();
    if (lower != text) {
        // setText moves the cursor to the end; the old position is put back so typing mid-line
        // carries on in place.
        const int cursor = codeInput_->cursorPosition();
        codeInput_->setText(lower);
        codeInput_->setCursorPosition(cursor);
    }
}

void CodeEntryDialog::AddCode() {
    if (viewOnly_) {
        return;
    }
    TakeTexts();
    // A text that does not convert counts as an invalid code, just as a failed NormalizeCode does.
    std::optional<std::string> line = ToCore(codeInputText_);
    if (line && NormalizeCode(*line)) {
        // The list holds the normalized form, e.g. " 0A0B0C0D " is listed as "0a0b0c0d", and the
        // new line is selected.
        codeList_->addItem(FromCore(*line));
        codeList_->setCurrentRow(codeList_->count() - 1);
        codeInputText_.clear();
    } else {
        // On failure the typed text stays in the field for correction.
        ShowMessage(NamedString("NotValidCode"), MB_OK);
    }
    PutTexts();
}

void CodeEntryDialog::RemoveSelectedCode() {
    const int row = codeList_->currentRow();
    if (viewOnly_ || row < 0 || codeList_->currentItem() == nullptr) {
        return;
    }
    // Take what was typed first, so that putting the texts back loses none of it.
    TakeTexts();
    // The removed line goes back into the code field for editing; whatever was typed there before
    // is replaced.
    codeInputText_ = codeList_->item(row)->text();
    delete codeList_->takeItem(row);
    if (codeList_->count() > 0) {
        // The row above takes the selection; removing row 0 of three selects the new row 0.
        codeList_->setCurrentRow(row > 0 ? row - 1 : 0);
    } else {
        codeList_->setCurrentRow(-1);
    }
    PutTexts();
}

void CodeEntryDialog::RemoveAllCodes() {
    if (viewOnly_ || codeList_->count() == 0) {
        return;
    }
    // The question defaults to No, so Enter on it keeps the list.
    if (ShowMessageId(Str::DeleteAllCodesQuestion, MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        codeList_->clear();
    }
}

void CodeEntryDialog::accept() {
    TakeTexts();
    // A view closes accepted only when the list has lines, and result_ is left as it was.
    if (viewOnly_) {
        if (codeList_->count() > 0) {
            QDialog::accept();
        } else {
            ShowMessageId(Str::EnterSomeCodes);
            codeInput_->setFocus();
        }
        return;
    }
    CodeEntryFields taken;
    // A false return stops accept with the dialog still open.
    if (!TakeTypedText(gameText_, "FieldGameName", &taken.gameName, gameName_)) {
        return;
    }
    struct Check {
        bool failed;
        int message;
        QWidget* focus;
    };
    if (!TakeTypedText(codeNameText_, "FieldCodeName", &taken.cheatName, codeName_)) {
        return;
    }
    // Tested in this order, and only the first failure is reported, with the focus on its field.
    // The limits are on the converted bytes: a 21-byte name is too long, 20 bytes pass.
    const Check checks[] = {
        {taken.gameName.empty(), Str::EnterGameName, gameName_},
        {taken.gameName.size() > 20, Str::GameNameTooLong, gameName_},
        {taken.cheatName.empty(), Str::EnterCodeName, codeName_},
        {taken.cheatName.size() > 20, Str::CodeNameTooLong, codeName_},
    };
    for (const Check& check : checks) {
        if (check.failed) {
            ShowMessageId(check.message);
            check.focus->setFocus();
            return;
        }
    }
    // Untouched notes are given back byte for byte: "a\r\nb" is shown as "a\nb", still equals
    // notesShown_, and returns as "a\r\nb".
    if (notesText_ == notesShown_) {
        taken.notes = notesGiven_;
    } else if (!TakeTypedText(notesText_, "FieldNotes", &taken.notes, notes_)) {
        return;
    }
    taken.flags = 0;
    for (int i = 0; i < codeList_->count(); ++i) {
        // The lines came in as valid codes or from the caller's cheat: both are 1252 already.
        taken.codes.push_back(ToCore(codeList_->item(i)->text()).value_or(std::string()));
    }
    // Names are checked before codes, so an empty list is reported only once both names pass.
    if (taken.codes.empty()) {
        ShowMessageId(Str::EnterSomeCodes);
        codeInput_->setFocus();
        return;
    }
    // result_ is set only when every check passed; a Cancel leaves it as it was.
    result_ = std::move(taken);
    QDialog::accept();
}

}  // namespace kx
