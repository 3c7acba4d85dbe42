// Double-clicks on controls that have no signal for them: labels, and the
// text field of an editable list.
#pragma once

#include <functional>

class QWidget;

// Calls `handler` on every double-click on `control`; for an editable list, on
// its text field. The handler lives as long as the control.
void OnDoubleClick(QWidget* control, std::function<void()> handler);
