/*
 * Asks for a game name, with the given name in its edit. OK takes the text only when it converts
 * to the core's Windows-1252 bytes and is at most 20 bytes long. Otherwise OK shows a message,
 * puts the focus back on the edit and leaves the dialog open.
 */
#include "ui/gui/GameNameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

GameNameDialog::GameNameDialog(const std::string& name, QWidget* parent)
    : QDialog(parent, Skin::DialogFlags()), name_(name) {
    setWindowTitle(FromCore(NamedString("EnterNewGameName")));
    setStyleSheet(Skin::DialogStyleSheet());
    setFont(Skin::Font(true));
    edit_ = new QLineEdit(FromCore(name_), this);
    // The object name is the control id written as a decimal number.
    edit_->setObjectName(QString::number(Ctl::NewGameName));
    edit_->setMinimumWidth(240);
    auto* ok = new QPushButton(FromCore(NamedString("OK")), this);
    auto* cancel = new QPushButton(FromCore(NamedString("Cancel")), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(FromCore(NamedString("GameName")), this);
    // The buddy ties the label to the edit, and the accessible name repeats the label's words for
    // the edit itself.
    label->setBuddy(edit_);
    edit_->setAccessibleName(label->text());
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &GameNameDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &GameNameDialog::reject);
}

void GameNameDialog::accept() {
    std::string typed;
    if (!TakeTypedText(edit_->text(), "FieldGameName", &typed, edit_)) {
        return;
    }
    // The length is counted after conversion, where each Windows-1252 character is one byte, so 20
    // characters pass and 21 are refused.
    if (typed.size() > 20) {
        ShowMessageId(Str::GameNameTooLong);
        edit_->setFocus();
        return;
    }
    // name_ changes only here, so after Cancel or a refused OK, Name() still returns the name the
    // dialog was given.
    name_ = typed;
    QDialog::accept();
}

}  // namespace kx
