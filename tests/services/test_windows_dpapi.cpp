#include "services/dpapi.h"

#include <QTest>

#include <stdexcept>

using namespace zp;

namespace {

std::vector<std::uint8_t> bytes(const char *text)
{
    const std::string s(text);
    return {s.begin(), s.end()};
}

} // namespace

// The Qt side of Windows data protection over fake Win32 calls; the calls themselves are tested
// under Wine.
class TestWindowsDpapi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void bytesGoThroughTheCalls()
    {
        std::vector<std::uint8_t> protectedInput;
        std::vector<std::uint8_t> unprotectedInput;
        WindowsDpapi dpapi(
            [&](const std::vector<std::uint8_t> &in) {
                protectedInput = in;
                return std::optional(bytes("sealed"));
            },
            [&](const std::vector<std::uint8_t> &in) {
                unprotectedInput = in;
                return std::optional(bytes("tok"));
            });
        QVERIFY(dpapi.protects());
        QCOMPARE(dpapi.protect(QByteArray("tok\0en", 6)), std::optional(QByteArray("sealed")));
        QCOMPARE(protectedInput, (std::vector<std::uint8_t>{'t', 'o', 'k', 0, 'e', 'n'}));
        QCOMPARE(dpapi.unprotect(QByteArray("sealed")), std::optional(QByteArray("tok")));
        QCOMPARE(unprotectedInput, bytes("sealed"));
    }

    void aRefusedOrThrowingCallGivesNone_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << false;
        QTest::newRow("throws") << true;
    }
    void aRefusedOrThrowingCallGivesNone()
    {
        QFETCH(bool, throws);
        const DpapiCall failing =
            [throws](
                const std::vector<std::uint8_t> &) -> std::optional<std::vector<std::uint8_t>> {
            if (throws)
                throw std::runtime_error("crypt32 failed");
            return std::nullopt;
        };
        WindowsDpapi dpapi(failing, failing);
        QCOMPARE(dpapi.protect(QByteArray("tok")), std::nullopt);
        QCOMPARE(dpapi.unprotect(QByteArray("sealed")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWindowsDpapi)
#include "test_windows_dpapi.moc"
