#pragma once
// "Save details": save name (1029), game (1028) and notes (1061); OK (default) has no checks of
// its own beyond refusing text that cannot be stored.

#include <QDialog>

#include "platform/Interaction.h"

class QLineEdit;
class QPlainTextEdit;

namespace kx {

class SaveDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SaveDetailsDialog(const SaveDetailsFields& fields, QWidget* parent = nullptr);

    const SaveDetailsFields& Fields() const { return fields_; }
    QLineEdit* SaveNameEdit() const { return saveName_; }
    QLineEdit* GameEdit() const { return game_; }
    QPlainTextEdit* NotesEdit() const { return notes_; }

    void accept() override;

  private:
    SaveDetailsFields fields_;
    QLineEdit* saveName_;
    QLineEdit* game_;
    QPlainTextEdit* notes_;
};

}  // namespace kx
