#include "link_rate_limit.h"

#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

// The limit on links from other programs, on a clock the test moves by hand.
class TestLinkRateLimit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void refusesPastTheMost();
    void slides_data();
    void slides();
    void untilEmpty_data();
    void untilEmpty();

private:
    int admitted(int tries);

    std::chrono::steady_clock::time_point now_;
    std::optional<LinkRateLimit> limit_;
};

void TestLinkRateLimit::init()
{
    now_ = std::chrono::steady_clock::time_point(100h);
    limit_.emplace([this] { return now_; });
}

int TestLinkRateLimit::admitted(int tries)
{
    int admitted = 0;
    for (int i = 0; i < tries; ++i)
        admitted += limit_->admit();
    return admitted;
}

void TestLinkRateLimit::refusesPastTheMost()
{
    const auto start = now_;
    QCOMPARE(admitted(LinkRateLimit::MaxLinks), LinkRateLimit::MaxLinks);
    QCOMPARE(limit_->takeRefused(), 0);
    QCOMPARE(admitted(5), 0);
    now_ += LinkRateLimit::Window - 1ms;
    QCOMPARE(admitted(2), 0);

    // Each stretch's count once, then from nothing.
    QCOMPARE(limit_->takeRefused(), 7);
    QCOMPARE(limit_->takeRefused(), 0);
    QCOMPARE(admitted(3), 0);
    QCOMPARE(limit_->takeRefused(), 3);

    // The refused took no place: the window is whole again once the admitted have left it.
    now_ = start + LinkRateLimit::Window;
    QCOMPARE(admitted(LinkRateLimit::MaxLinks + 1), LinkRateLimit::MaxLinks);
}

void TestLinkRateLimit::slides_data()
{
    QTest::addColumn<std::chrono::milliseconds>("later"); // after the first of one a second
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("expected");

    QTest::newRow("just after the last") << 31001ms << 3 << 0;
    QTest::newRow("just before the first leaves") << 59999ms << 3 << 0;
    QTest::newRow("as the first leaves") << 60000ms << 3 << 1;
    QTest::newRow("as the third leaves") << 62000ms << 5 << 3;
    QTest::newRow("between the tenth and eleventh") << 69500ms << 20 << 10;
    QTest::newRow("as the last leaves") << 91000ms << 40 << LinkRateLimit::MaxLinks;
    QTest::newRow("long after") << 3600000ms << 40 << LinkRateLimit::MaxLinks;
}

// One link a second fills the window; places come back one by one as those links get old.
void TestLinkRateLimit::slides()
{
    QFETCH(std::chrono::milliseconds, later);
    QFETCH(int, tries);
    QFETCH(int, expected);

    const auto start = now_;
    for (int i = 0; i < LinkRateLimit::MaxLinks; ++i) {
        now_ = start + i * 1s;
        QVERIFY(limit_->admit());
    }
    now_ = start + later;
    QCOMPARE(admitted(tries), expected);
    QCOMPARE(limit_->takeRefused(), tries - expected);
}

void TestLinkRateLimit::untilEmpty_data()
{
    QTest::addColumn<int>("links");                      // one a second
    QTest::addColumn<std::chrono::nanoseconds>("later"); // after the last of them
    QTest::addColumn<std::chrono::milliseconds>("expected");

    QTest::newRow("none") << 0 << std::chrono::nanoseconds(0) << 0ms;
    QTest::newRow("one, at once") << 1 << std::chrono::nanoseconds(0) << 60000ms;
    QTest::newRow("a full window, at once") << 32 << std::chrono::nanoseconds(0) << 60000ms;
    QTest::newRow("a full window, later") << 32 << std::chrono::nanoseconds(20s) << 40000ms;
    QTest::newRow("40 s less a nanosecond") << 32 << std::chrono::nanoseconds(20s + 1ns) << 40000ms;
    QTest::newRow("40 s and a nanosecond") << 32 << std::chrono::nanoseconds(20s - 1ns) << 40001ms;
    QTest::newRow("as the last leaves") << 32 << std::chrono::nanoseconds(60s) << 0ms;
    QTest::newRow("long after") << 32 << std::chrono::nanoseconds(1h) << 0ms;
}

// What the instance sets its timer for, to tell a stretch of refusals once it has ended.
void TestLinkRateLimit::untilEmpty()
{
    QFETCH(int, links);
    QFETCH(std::chrono::nanoseconds, later);
    QFETCH(std::chrono::milliseconds, expected);

    for (int i = 0; i < links; ++i) {
        QVERIFY(limit_->admit());
        if (i + 1 < links)
            now_ += 1s;
    }
    now_ += later;
    QCOMPARE(limit_->untilEmpty(), expected);
}

QTEST_APPLESS_MAIN(TestLinkRateLimit)
#include "tst_linkratelimit.moc"
