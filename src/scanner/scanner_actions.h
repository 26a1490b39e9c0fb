#pragma once

#include "scanner_controller.h"

#include <QtQml/qqml.h>

// The two actions a scanner view hands to its controller. Actions that must answer cannot be
// QML signals, so they travel from the C++ owner to the view as this value.
struct ScannerActions {
    Q_GADGET
    QML_VALUE_TYPE(scannerActions)

public:
    ScannerController::Found onFound;
    ScannerController::Failure onFailure;
};
