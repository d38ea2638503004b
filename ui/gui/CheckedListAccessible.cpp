/*
 * Gives CCheckedList an accessibility interface through a factory that Qt consults for each
 * object. CheckedListAccessible makes one CheckedListItemAccessible per index on demand in
 * child(), registers it with QAccessible and keeps its id in items_; whenever the list's
 * ContentGeneration differs from the recorded one, every cached item is deleted first. An item
 * keeps only the list and its index and reads text, geometry and states from the list at each
 * call. Its two actions are queued to the list's SelectByUser and ToggleByUser, so they act like a
 * click or the Space key.
 */
#include "ui/gui/CheckedListAccessible.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <string_view>

#include "ui/gui/CCheckedList.h"
#include "ui/gui/GuiText.h"

namespace kx {
namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Checks the class name first and then casts; for any other object it returns null, so Qt
    // moves on to its other factories.
    if (className == QLatin1String("kx::CCheckedList") && object != nullptr &&
        object->isWidgetType()) {
        if (auto* list = qobject_cast<CCheckedList*>(object)) {
            return new CheckedListAccessible(list);
        }
    }
    return nullptr;
}

}  // namespace

CheckedListAccessible::CheckedListAccessible(CCheckedList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

CheckedListAccessible::~CheckedListAccessible() {
    DropItems();
}

void CheckedListAccessible::InstallFactory() {
    // The function-local static is initialised once, so repeated calls install the factory only
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

CCheckedList* CheckedListAccessible::List() const {
    // A static_cast is enough because the factory builds this interface only for a CCheckedList.
    return static_cast<CCheckedList*>(widget());
}

void CheckedListAccessible::DropItems() const {
    // Each cached item was registered with QAccessible, so it is deleted through its id; const so
    // child() can drop a stale cache.
    for (const auto& [index, id] : items_) {
        QAccessible::deleteAccessibleInterface(id);
    }
    items_.clear();
}

int CheckedListAccessible::childCount() const {
    return List()->GetCount();
}

QAccessibleInterface* CheckedListAccessible::child(int index) const {
    CCheckedList* list = List();
    // Checked before any lookup, so after ResetContent or AddString an index never returns the
    // item made for the old content.
    if (generation_ != list->ContentGeneration()) {
        DropItems();
        generation_ = list->ContentGeneration();
    }
    if (index < 0 || index >= list->GetCount()) {
        return nullptr;
    }
    if (auto it = items_.find(index); it != items_.end()) {
        return QAccessible::accessibleInterface(it->second);
    }
    auto* item = new CheckedListItemAccessible(list, index);
    // Registration makes QAccessible own the item; only its id is kept here.
    items_[index] = QAccessible::registerAccessibleInterface(item);
    return item;
}

int CheckedListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Only items already made are searched, so an item never asked for through child() gives -1.
    for (const auto& [index, id] : items_) {
        if (QAccessible::accessibleInterface(id) == child) {
            return index;
        }
    }
    return -1;
}

QAccessibleInterface* CheckedListAccessible::childAt(int x, int y) const {
    CCheckedList* list = List();
    const QPoint local = list->mapFromGlobal(QPoint(x, y));
    if (!list->rect().contains(local)) {
        return nullptr;
    }
    // The row comes from the local y: top index 5 and y 30 give 5 + 30 / 14 = 7; child() returns
    // null past the last item.
    return child(list->TopIndex() + local.y() / CCheckedList::kItemHeight);
}

QAccessibleInterface* CheckedListAccessible::focusChild() const {
    CCheckedList* list = List();
    // Without focus there is no focused child; with nothing selected GetCurSel gives -1, which
    // child() turns into null.
    return list->hasFocus() ? child(list->GetCurSel()) : nullptr;
}

QAccessible::State CheckedListAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // The list reports itself focusable whatever the base class says.
    s.focusable = true;
    return s;
}

const QString& CheckedListItemAccessible::SelectAction() {
    static const QString name = QStringLiteral("Select");
    return name;
}

bool CheckedListItemAccessible::isValid() const {
    // An item outlives list changes, so its index is checked against the current count at every
    // call.
    return list_ != nullptr && index_ >= 0 && index_ < list_->GetCount();
}

QWindow* CheckedListItemAccessible::window() const {
    QWidget* top = list_->window();
    return top != nullptr ? top->windowHandle() : nullptr;
}

QAccessibleInterface* CheckedListItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(list_);
}

QString CheckedListItemAccessible::text(QAccessible::Text t) const {
    // Only the name is given; every other text is empty.
    if (t != QAccessible::Name || !isValid()) {
        return QString();
    }
    std::string_view text = list_->GetText(index_);
    const std::string_view marker(CCheckedList::kOldFormatMarker);
    // The old-format marker is removed from the spoken name just as it is from the drawn text.
    if (text.size() >= marker.size() && text.substr(text.size() - marker.size()) == marker) {
        text.remove_suffix(marker.size());
    }
    return FromCore(text);
}

QRect CheckedListItemAccessible::rect() const {
    const int row = index_ - list_->TopIndex();
    // One row past VisibleRows() is accepted for a partly shown last row; rows scrolled out of
    // view get a null rectangle.
    if (row < 0 || row >= list_->VisibleRows() + 1) {
        return QRect();
    }
    const QRect local(0, row * CCheckedList::kItemHeight, list_->width(),
                      CCheckedList::kItemHeight);
    return QRect(list_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State CheckedListItemAccessible::state() const {
    QAccessible::State s;
    // An item whose index fell out of range reports only invalid.
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = index_ == list_->GetCurSel();
    s.focused = s.selected && list_->hasFocus();
    // An item of a list on a hidden page is not showing, whatever row it would take.
    s.invisible = rect().isNull() || !list_->isVisible();
    s.offscreen = s.invisible;
    // Check states appear only when the list has boxes and this item has one.
    if (list_->HasChecks() && list_->GetCheck(index_) != CCheckedList::kNoBox) {
        s.checkable = true;
        s.checked = list_->GetCheck(index_) == CCheckedList::kChecked;
        s.checkStateMixed = list_->GetCheck(index_) == CCheckedList::kPartlyChecked;
    }
    return s;
}

void* CheckedListItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Only the action interface is offered; every other type gets null.
    if (type == QAccessible::ActionInterface) {
        return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
}

QStringList CheckedListItemAccessible::actionNames() const {
    // Select is always offered; toggle only in lists with check boxes.
    QStringList names{SelectAction()};
    if (isValid() && list_->HasChecks()) {
        names << toggleAction();
    }
    return names;
}

void CheckedListItemAccessible::doAction(const QString& actionName) {
    if (!isValid()) {
        return;
    }
    // Run from the event loop, as a click is: the page's answer to the notification may open a
    // window, and the assistive technology's call must not wait for that window to close.
    QPointer<CCheckedList> list(list_);
    // The index is copied into the queued call, and the QPointer turns it into nothing if the list
    // is destroyed first.
    const int index = index_;
    if (actionName == SelectAction()) {
        QMetaObject::invokeMethod(
            list_,
            [list, index] {
                if (list)
                    list->SelectByUser(index);
            },
            Qt::QueuedConnection);
    } else if (actionName == toggleAction()) {
        QMetaObject::invokeMethod(
            list_,
            [list, index] {
                if (list)
                    list->ToggleByUser(index);
            },
            Qt::QueuedConnection);
    }
}

QStringList CheckedListItemAccessible::keyBindingsForAction(const QString& actionName) const {
    // The toggle action lists the Space key; Select lists no key.
    if (actionName == toggleAction()) {
        return {QStringLiteral("Space")};
    }
    return {};
}

}  // namespace kx
