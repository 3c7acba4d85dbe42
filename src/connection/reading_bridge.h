// Carries the worker's news from its thread to the window's: each reading,
// each recorded value and the loss of the port arrive as signals on the
// user-interface thread.
#pragma once

#include <QObject>
#include <string>

#include "polling_worker.h"

class ReadingBridge : public QObject, public lcr::ReadingSink {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Worker thread. Queued to this object's thread; news still queued when
    // the bridge is destroyed is dropped with it.
    void readingArrived(const lcr::ReadingParts& parts) override;
    void recordedValueArrived(const std::string& reply) override;
    void portLost() override;

  signals:
    void readingReady(const lcr::ReadingParts& parts);
    void recordedValueReady(const std::string& reply);
    void deviceLost();
};
