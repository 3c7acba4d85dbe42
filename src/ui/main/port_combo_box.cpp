/*
 * Tells the window each time the port list opens, before it appears.
 */
#include "port_combo_box.h"

void PortComboBox::showPopup() {
    // Emitted first, so the list can be updated before the popup is drawn.
    emit dropDown();
    QComboBox::showPopup();
}
