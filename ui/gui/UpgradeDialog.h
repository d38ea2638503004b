#pragma once
// Dialogs 317 "New Version Available" and 400 "New Firmware Available": the text, "Yes" (6),
// "No" (7) and the check box "Don't ask me again" (1095). Both buttons read the box before ending
// the dialog with their own id; any other way of closing it counts as No with the box unticked.

#include <QDialog>

#include "platform/Interaction.h"

class QCheckBox;

namespace kx {

class CSkinButton;

class UpgradeDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    explicit UpgradeDialog(const UpgradeQuestion& question, QWidget* parent = nullptr);

    UpgradeAnswer Answer() const;
    QCheckBox* DontAskBox() const { return dontAsk_; }
    CSkinButton* YesButton() const { return yes_; }
    CSkinButton* NoButton() const { return no_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void EndWith(int id);

    QCheckBox* dontAsk_;
    CSkinButton* yes_;
    CSkinButton* no_;
    bool ticked_ = false;
    int ended_ = 0;
};

}  // namespace kx
