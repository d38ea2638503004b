#pragma once
// What assistive technology sees of a CCheckedList: a list (named by its owner: "Games",
// "Cheats", "Saves") whose children are its items, each with its text, its selected and checked
// states, and the actions to select it and to toggle its box. The items are made on demand and
// dropped whenever the list's content changes.

#include <QAccessibleWidget>
#include <map>

namespace kx {

class CCheckedList;

class CheckedListAccessible : public QAccessibleWidget {
  public:
    explicit CheckedListAccessible(CCheckedList* list);
    ~CheckedListAccessible() override;

    // Installs the factory that gives every CCheckedList this interface (once per process).
    static void InstallFactory();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::State state() const override;

    CCheckedList* List() const;

  private:
    void DropItems() const;

    mutable std::map<int, QAccessible::Id> items_;
    mutable unsigned generation_ = 0;
};

class CheckedListItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    static const QString& SelectAction();

    CheckedListItemAccessible(CCheckedList* list, int index) : list_(list), index_(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    CCheckedList* list_;
    int index_;
};

}  // namespace kx
