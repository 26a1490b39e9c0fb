/*
 * Runs the QML tests under the name tst_style, with the test modules set up on their engine.
 */
#include "test_qml_modules.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

class Setup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name and calls it before the test file is loaded, so
    // the file's imports can resolve.
    void qmlEngineAvailable(QQmlEngine *engine) { useTestQmlModules(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_style, Setup)

#include "tst_style.moc"
