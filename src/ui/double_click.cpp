/*
 * Turns double-clicks into handler calls by attaching a filter object to the control, or to an
 * editable list's text field, which gets the mouse events in place of the list.
 */
#include "double_click.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {

class DoubleClickFilter : public QObject {
  public:
    DoubleClickFilter(QObject* watched, std::function<void()> handler)
        : QObject(watched), mHandler(std::move(handler)) {}

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            mHandler();
        }
        return false;  // the control still sees its double-click
    }

  private:
    std::function<void()> mHandler;
};

}  // namespace

void OnDoubleClick(QWidget* control, std::function<void()> handler) {
    QWidget* target = control;
    if (auto* list = qobject_cast<QComboBox*>(control); list != nullptr && list->lineEdit()) {
        target = list->lineEdit();
    }
    // The filter is a child of the target, so Qt deletes it, and the handler with it, when the
    // target is destroyed.
    target->installEventFilter(new DoubleClickFilter(target, std::move(handler)));
}
