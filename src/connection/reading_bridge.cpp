#include "reading_bridge.h"

void ReadingBridge::readingArrived(const lcr::ReadingParts& parts) {
    QMetaObject::invokeMethod(
        this, [this, parts] { emit readingReady(parts); }, Qt::QueuedConnection);
}

void ReadingBridge::recordedValueArrived(const std::string& reply) {
    QMetaObject::invokeMethod(
        this, [this, reply] { emit recordedValueReady(reply); }, Qt::QueuedConnection);
}

void ReadingBridge::portLost() {
    QMetaObject::invokeMethod(
        this, [this] { emit deviceLost(); }, Qt::QueuedConnection);
}
