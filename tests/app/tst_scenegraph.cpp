/*
 * Checks chooseSceneGraph() without touching the real environment: each row lists the variables
 * taken as set, and a lambda answers for them in place of an environment lookup.
 */
#include "scene_graph.h"

#include <QTest>

// Which renderer the window gets: the software scene graph, unless the user named one.
class TestSceneGraph : public QObject {
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<bool>("software");
        QTest::newRow("nothing named") << QStringList{} << true;
        // Variables that name neither a backend nor a graphics API leave the choice at software,
        // even Qt's own QSG_INFO.
        QTest::newRow("unrelated variables") << QStringList{"QT_QPA_PLATFORM", "QSG_INFO"} << true;
        QTest::newRow("a scene graph backend") << QStringList{"QT_QUICK_BACKEND"} << false;
        QTest::newRow("a graphics API") << QStringList{"QSG_RHI_BACKEND"} << false;
    }

    void choice()
    {
        QFETCH(QStringList, set);
        QFETCH(bool, software);
        const auto isSet = [&set](const char *name) { return set.contains(QLatin1String(name)); };
        QCOMPARE(chooseSceneGraph(isSet).software, software);
    }
};

QTEST_APPLESS_MAIN(TestSceneGraph)
#include "tst_scenegraph.moc"
