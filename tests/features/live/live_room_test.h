#pragma once

// A suite of one live room's page over the room's fixture: the theme, and each test in a fresh
// window of the room, under a test that fails on any Qt warning.

#include "live_room_fixture.h"

#include "kit/theme.h"

#include <QApplication>
#include <QObject>
#include <QRegularExpression>
#include <QTest>

namespace zp::test {

class LiveRoomTest : public QObject, protected LiveRoomFixture {
    Q_OBJECT
protected:
    // Makes the test's window: setUpRoom() with the room's sources and size.
    [[nodiscard]] virtual bool setUp() = 0;

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QVERIFY(setUp());
    }
    void cleanup() { QVERIFY(tearDownRoom()); }
};

} // namespace zp::test
