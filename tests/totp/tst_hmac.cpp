/*
 * Checks Totp::detail::hmacSha1, which writes the HMAC-SHA-1 of a key and some data into a digest
 * and reports success by its result. Known key, data and result rows come first; a second test
 * runs one of them on two threads at once. bytesOf and hex convert between Qt's byte arrays and
 * the function's own types.
 */
#include "hmac_sha1.h"

#include <QTest>

#include <atomic>
#include <thread>

using Totp::detail::Bytes;
using Totp::detail::hmacSha1;
using Totp::detail::Sha1Digest;

class TestHmac : public QObject {
    Q_OBJECT

private slots:
    void rfc2202_data();
    void rfc2202();
    void sameContextAcrossThreads();
};

namespace {

// Only a pointer and a length are handed over, so the array must stay alive and unchanged through
// the call; the callers here pass named variables for that reason.
Bytes bytesOf(const QByteArray &data)
{
    return {reinterpret_cast<const std::uint8_t *>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// Twenty bytes become 40 lower-case digits, the form the expected values are written in.
QByteArray hex(const Sha1Digest &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()))
        .toHex();
}

} // namespace

void TestHmac::rfc2202_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac");
    // RFC 2202 section 3, HMAC-SHA-1.
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd')
                       << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    // SHA-1 works on 64-byte blocks; HMAC first hashes a longer key, here 80 bytes, down to 20.
    QTest::newRow("6: key longer than a block")
        << QByteArray(80, '\xaa')
        << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
        << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7: long key and long data")
        << QByteArray(80, '\xaa')
        << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
        << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
    // A key of exactly one block is used as it is, not hashed.
    QTest::newRow("key of 64 bytes") << QByteArray(64, '\x01') << QByteArray("x")
                                     << QByteArray("5025e00126acb4bcd9bec09a4f02b918ac40c132");
}

void TestHmac::rfc2202()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);
    Sha1Digest digest;
    QVERIFY(hmacSha1(bytesOf(key), bytesOf(data), digest));
    QCOMPARE(hex(digest), mac);
}

void TestHmac::sameContextAcrossThreads()
{
    // The digest context is per thread: interleaved use from two threads must not mix state.
    const QByteArray key("Jefe");
    const QByteArray data("what do ya want for nothing?");
    // Atomic because both threads may write it. It is only ever set to false, so a failure on
    // either side stays.
    std::atomic<bool> allEqual = true;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            Sha1Digest digest;
            if (!hmacSha1(bytesOf(key), bytesOf(data), digest) ||
                hex(digest) != "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79")
                allEqual = false;
        }
    };
    std::thread other(work);
    work();
    // The join has to come before QVERIFY: that macro returns from the function on failure, and
    // destroying a std::thread that is still joinable ends the program.
    other.join();
    QVERIFY(allEqual);
}

QTEST_APPLESS_MAIN(TestHmac)
#include "tst_hmac.moc"
