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

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kx
