/*
 * Builds the yes/no upgrade question in code: the picture and the message on top, then the check
 * box, then the two skinned buttons centred below. An empty title or text in the question falls
 * back to the program's strings, chosen by whether dialogId is the firmware dialog. Each button
 * goes through EndWith, which records the box's state and the button id before ending the dialog.
 * Answer reads only those two fields, so ended_ staying 0 marks any other way out.
 */
#include "ui/gui/UpgradeDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "res/BitmapIds.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

UpgradeDialog::UpgradeDialog(const UpgradeQuestion& question, QWidget* parent)
    : QDialog(parent, Skin::DialogFlags()) {
    // Any dialogId other than the firmware one is treated as the program-version question.
    const bool firmware = question.dialogId == Str::NewFirmwareAvailable;
    std::string title = question.title.empty() ? LoadString(firmware ? Str::NewFirmwareAvailable
                                                                     : Str::NewVersionAvailable)
                                               : question.title;
    std::string text = question.text.empty()
                           ? NamedString(firmware ? "UpgradeFirmwareText" : "UpgradeProgramText")
                           : question.text;
    setWindowTitle(FromCore(title));
    setStyleSheet(Skin::DialogStyleSheet());
    setFont(Skin::Font(true));

    auto* picture = new QLabel(this);
    picture->setPixmap(Skin::Bitmap(Bmp::MessagePicture));
    picture->setFixedSize(50, 50);
    picture->setAccessibleName(FromCore(LoadString(Str::ProgramName)));
    auto* message = new QLabel(FromCore(text), this);
    // Plain text keeps markup-like characters in the message from being read as rich text.
    message->setTextFormat(Qt::PlainText);
    dontAsk_ = new QCheckBox(FromCore(NamedString("DontAskAgain")), this);
    dontAsk_->setObjectName(QString::number(Ctl::DontAskAgain));
    yes_ = new CSkinButton(this, kYes);
    yes_->setText(FromCore(NamedString("Yes")));
    yes_->SetBitmaps(Bmp::YesUp, Bmp::YesUp, Bmp::YesDown);
    yes_->SetState(1, false);
    yes_->setFixedSize(95, 22);
    no_ = new CSkinButton(this, kNo);
    no_->setText(FromCore(NamedString("No")));
    no_->SetBitmaps(Bmp::NoUp, Bmp::NoUp, Bmp::NoDown);
    no_->SetState(1, false);
    no_->setFixedSize(95, 22);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addWidget(message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes_);
    buttons->addSpacing(20);
    buttons->addWidget(no_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(dontAsk_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(yes_, &QAbstractButton::clicked, this, [this] { EndWith(kYes); });
    connect(no_, &QAbstractButton::clicked, this, [this] { EndWith(kNo); });
    // The keyboard starts on Yes, as a default button does; Enter or Space answers it.
    QWidget::setTabOrder(yes_, no_);
    QWidget::setTabOrder(no_, dontAsk_);
    yes_->setFocus();
}

void UpgradeDialog::EndWith(int id) {
    // The tick is read before done(), while the dialog is still open.
    ticked_ = dontAsk_->isChecked();
    ended_ = id;
    done(id);
}

UpgradeAnswer UpgradeDialog::Answer() const {
    UpgradeAnswer answer;
    answer.yes = ended_ == kYes;
    // ended_ is still 0 after Escape or a window close, which leave without EndWith, so a ticked
    // box counts only with a button.
    answer.dontAskAgain = ended_ != 0 && ticked_;
    return answer;
}

void UpgradeDialog::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The dark fill and a half-transparent blue one-pixel line four pixels inside the edge are
    // painted before QDialog's own painting.
    p.fillRect(rect(), QColor(31, 31, 31));
    p.setPen(QPen(QColor(58, 160, 255, 150), 1));
    p.drawRect(rect().adjusted(4, 4, -5, -5));
    QDialog::paintEvent(event);
}

}  // namespace kx
