#pragma once
// Text that a skinned window paints itself, offered to assistive technology: a label over the
// painted area that carries the words (role static text, its name the given one) and draws
// nothing, so the skin's picture stays exactly as it was.

#include <QLabel>

namespace kx {

class ReadoutLabel : public QLabel {
    Q_OBJECT
  public:
    ReadoutLabel(QWidget* parent, const QString& name, const QRect& area);

    // Figures under a heading (the statistics): the words, and a name that reads them with the
    // heading ("Kobaltrix statistics: Cheats: 3, Games: 2"), since a screen reader speaks the
    // name of a text and not always its text.
    void SetReadout(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString heading_;
};

}  // namespace kx
