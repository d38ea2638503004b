/*
 * Edits a save's name, game and notes, starting from the given fields. OK converts all three to
 * Windows-1252 bytes. The stored fields change, and the dialog closes, only when all three
 * convert. When one is refused, its message shows and that field gets the focus.
 */
#include "ui/gui/SaveDetailsDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

SaveDetailsDialog::SaveDetailsDialog(const SaveDetailsFields& fields, QWidget* parent)
    : QDialog(parent, Skin::DialogFlags()), fields_(fields) {
    setWindowTitle(FromCore(NamedString("SaveDetails")));
    setStyleSheet(Skin::DialogStyleSheet());
    setFont(Skin::Font(true));
    saveName_ = new QLineEdit(FromCore(fields_.saveName), this);
    saveName_->setObjectName(QString::number(Ctl::DetailsSaveName));
    game_ = new QLineEdit(FromCore(fields_.gameName), this);
    game_->setObjectName(QString::number(Ctl::DetailsGameName));
    notes_ = new QPlainTextEdit(FromCore(fields_.notes), this);
    notes_->setObjectName(QString::number(Ctl::DetailsNotes));
    // Tab moves the focus on instead of typing a tab into the notes.
    notes_->setTabChangesFocus(true);
    notes_->setMinimumSize(320, 110);
    // Lines wrap at the widget's width, which is QPlainTextEdit's default, so no horizontal bar is
    // needed.
    notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    saveName_->setAccessibleName(FromCore(NamedString("SaveName")));
    game_->setAccessibleName(FromCore(NamedString("Game")));
    notes_->setAccessibleName(FromCore(NamedString("Notes")));
    auto* form = new QFormLayout;
    form->addRow(FromCore(NamedString("SaveName")), saveName_);
    form->addRow(FromCore(NamedString("Game")), game_);
    form->addRow(FromCore(NamedString("Notes")), notes_);
    auto* ok = new QPushButton(FromCore(NamedString("OK")), this);
    auto* cancel = new QPushButton(FromCore(NamedString("Cancel")), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &SaveDetailsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SaveDetailsDialog::reject);
}

void SaveDetailsDialog::accept() {
    SaveDetailsFields taken;
    // The || stops at the first field that fails, so only one message shows and the focus lands on
    // that field. Fields after it are not checked until it is corrected. The notes are read as
    // plain text, with line breaks as "\n".
    if (!TakeTypedText(saveName_->text(), "FieldSaveName", &taken.saveName, saveName_) ||
        !TakeTypedText(game_->text(), "FieldGameName", &taken.gameName, game_) ||
        !TakeTypedText(notes_->toPlainText(), "FieldNotes", &taken.notes, notes_)) {
        return;
    }
    // fields_ is replaced as a whole only after every field has converted, so a refusal leaves
    // Fields() as given.
    fields_ = taken;
    QDialog::accept();
}

}  // namespace kx
