#pragma once

#include "api_fixture.h"
#include "data/providers.h"
#include "provider_probe.h"

#include <QMetaType>
#include <QObject>
#include <QTest>

namespace zp::test {

// What a signed-in session goes through that a provider may watch.
enum class SessionChange { newToken, signOut, newName, consent, activePost };

// False when the change did not take.
[[nodiscard]] inline bool makeChange(ApiBackend &b, SessionChange change)
{
    switch (change) {
    case SessionChange::newToken:
        return b.signIn(kAdminPhone, kAdminCode);
    case SessionChange::signOut:
        return b.signOut();
    case SessionChange::newName:
        return b.rename(QStringLiteral("Sita Devi Sharma"));
    case SessionChange::consent:
        return b.acceptConsent();
    case SessionChange::activePost:
        b.c().read(activePostIdProvider.notifier()).set(12);
        return true;
    }
    return false;
}

// Watches the probe's provider until it has its value, makes the change, and checks that the
// provider asked its path again exactly when `refetches`. Called last in a test: a failure
// returns from here only.
inline void checkRefetch(ApiBackend &b, const Probe &p, SessionChange change, bool refetches)
{
    QObject watcher;
    int reloads = 0;
    p.watch(b.c(), &watcher, &reloads);
    QTRY_VERIFY(p.settled(b.c()));
    QCOMPARE(b.requests(p.path), 1);
    QVERIFY(makeChange(b, change));
    // A refetch starts with the change itself, so once nothing is in flight it has been asked.
    QTRY_COMPARE(b.inFlight(), 0);
    QCOMPARE(b.requests(p.path), refetches ? 2 : 1);
    QCOMPARE(reloads, refetches ? 1 : 0);
}

} // namespace zp::test

Q_DECLARE_METATYPE(zp::test::SessionChange)
