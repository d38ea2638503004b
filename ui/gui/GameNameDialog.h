#pragma once
// "Enter new game name": one edit (1028), OK (default) and Cancel. OK keeps the dialog open with
// message 376 when the name is longer than 20 characters.

#include <QDialog>
#include <string>

class QLineEdit;

namespace kx {

class GameNameDialog : public QDialog {
    Q_OBJECT
  public:
    explicit GameNameDialog(const std::string& name, QWidget* parent = nullptr);

    const std::string& Name() const { return name_; }
    QLineEdit* Edit() const { return edit_; }

    void accept() override;

  private:
    std::string name_;
    QLineEdit* edit_;
};

}  // namespace kx
