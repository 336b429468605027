#include "state/state.h"

#include "idle.h"

#include <QSignalSpy>
#include <QTest>

using namespace zp;

namespace {

struct Session {
    QString token;
    QString name;
    bool operator==(const Session &) const = default;
};

class SessionController : public Notifier<Session> {
public:
    Session build(Ref &) override { return {}; }
    void set(Session s) { setState(std::move(s)); }
};

class SignedInSession final : public SessionController {
public:
    Session build(Ref &) override { return {QStringLiteral("fake-token"), QStringLiteral("Fake")}; }
};

inline const NotifierProvider<SessionController> sessionProvider;
inline const auto tokenSelection = sessionProvider.select([](const Session &s) { return s.token; });

int g_tokenBuilds = 0;
int g_greetingBuilds = 0;
inline const Provider<QString> tokenEchoProvider{[](Ref &ref) {
    ++g_tokenBuilds;
    return ref.watch(tokenSelection);
}};
inline const Provider<QString> greetingProvider{[](Ref &ref) -> QString {
    ++g_greetingBuilds;
    return QStringLiteral("Hello ") + ref.watch(sessionProvider).name;
}};

class Counter final : public Notifier<int> {
public:
    int build(Ref &) override { return 0; }
    void set(int v) { setState(v); }
};
inline const NotifierProvider<Counter> counterProvider;
inline const Provider<int> doubledProvider{[](Ref &ref) { return ref.watch(counterProvider) * 2; }};
inline const Provider<int> plusOneProvider{[](Ref &ref) { return ref.watch(doubledProvider) + 1; }};

// A controller that follows the token and counts its builds and clean-ups.
class TokenFollower final : public Notifier<int> {
public:
    int build(Ref &ref) override
    {
        ref.watch(tokenSelection);
        ref.onDispose([this] { ++cleanups; });
        return ++builds;
    }
    int builds = 0;
    int cleanups = 0;
};
inline const NotifierProvider<TokenFollower> followerProvider;

// A QObject controller whose operations reach other providers through its Ref.
class SignOutController final : public QObject, public Notifier<bool> {
    Q_OBJECT
public:
    bool build(Ref &) override { return false; }
    void signOut()
    {
        ref().read(sessionProvider.notifier()).set({});
        setState(true);
        Q_EMIT signedOut();
    }
Q_SIGNALS:
    void signedOut();
};
inline const NotifierProvider<SignOutController> signOutProvider;

int g_disposed = 0;
int g_lifetimeBuilds = 0;
inline const Provider<int> keptProvider{[](Ref &ref) {
    ref.onDispose([] { ++g_disposed; });
    return ++g_lifetimeBuilds;
}};
inline const Provider<int> droppedProvider{[](Ref &ref) {
                                               ref.onDispose([] { ++g_disposed; });
                                               return ++g_lifetimeBuilds;
                                           },
                                           Lifetime::autoDispose};
inline const Provider<int> droppedChildProvider{
    [](Ref &ref) { return ref.watch(droppedProvider) + 100; }, Lifetime::autoDispose};

inline const Provider<int> unusedProvider{[](Ref &) { return 0; }};

QHash<qint64, int> g_memberBuilds;
inline const Family<Provider<QString>, qint64> setTitleProvider{[](Ref &ref, const qint64 &id) {
    ++g_memberBuilds[id];
    return QStringLiteral("Set %1 for %2").arg(id).arg(ref.watch(tokenSelection));
}};

enum class Language { english, nepali };
struct SetKey {
    qint64 id;
    Language language;
    bool operator==(const SetKey &) const = default;
};
size_t qHash(const SetKey &k, size_t seed)
{
    return qHashMulti(seed, k.id, int(k.language));
}
inline const Family<Provider<int>, QString> byTextProvider{
    [](Ref &, const QString &text) { return int(text.size()); }};
inline const Family<Provider<int>, Language> byLanguageProvider{
    [](Ref &, const Language &l) { return int(l); }};
inline const Family<Provider<qint64>, SetKey> byStructProvider{
    [](Ref &, const SetKey &k) { return k.id * 10 + int(k.language); }};

inline const Provider<int> throwingProvider{
    [](Ref &) -> int { throw std::runtime_error("broken build"); }};

extern const Provider<int> cycleBProvider;
inline const Provider<int> cycleAProvider{[](Ref &ref) { return ref.watch(cycleBProvider); }};
inline const Provider<int> cycleBProvider{[](Ref &ref) { return ref.watch(cycleAProvider); }};

QList<std::pair<int, int>> g_heard;
inline const Provider<int> echoListenerProvider{[](Ref &ref) {
    ref.listen(counterProvider, [](int prev, int next) { g_heard.append({prev, next}); });
    return 0;
}};

} // namespace

Q_DECLARE_METATYPE(Session)

class TestContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        g_tokenBuilds = g_greetingBuilds = g_disposed = g_lifetimeBuilds = 0;
        g_memberBuilds.clear();
        g_heard.clear();
    }

    void dependentsRebuildThroughAChain()
    {
        Container c;
        QList<std::pair<int, int>> changes;
        c.listen(plusOneProvider, this, [&](int prev, int next) { changes.append({prev, next}); });
        QCOMPARE(c.read(plusOneProvider), 1);
        c.read(counterProvider.notifier()).set(5);
        QCOMPARE(c.read(plusOneProvider), 11);
        c.read(counterProvider.notifier()).set(6);
        const QList<std::pair<int, int>> expected{{1, 11}, {11, 13}};
        QCOMPARE(changes, expected);
    }

    void selectRebuildsOnlyWhenItsPartChanges_data()
    {
        QTest::addColumn<Session>("from");
        QTest::addColumn<Session>("to");
        QTest::addColumn<int>("tokenBuilds");
        QTest::addColumn<int>("greetingBuilds");
        QTest::addColumn<int>("tokenChanges");
        const Session anna{QStringLiteral("t1"), QStringLiteral("Anna")};
        QTest::newRow("rename keeps the token")
            << anna << Session{anna.token, QStringLiteral("Bina")} << 0 << 1 << 0;
        QTest::newRow("new token")
            << anna << Session{QStringLiteral("t2"), anna.name} << 1 << 1 << 1;
        QTest::newRow("sign out") << anna << Session{} << 1 << 1 << 1;
        QTest::newRow("same state again") << anna << anna << 0 << 0 << 0;
    }
    void selectRebuildsOnlyWhenItsPartChanges()
    {
        QFETCH(Session, from);
        QFETCH(Session, to);
        Container c;
        c.read(sessionProvider.notifier()).set(from);
        int tokenChanges = 0;
        c.listen(tokenEchoProvider, this, [](const QString &, const QString &) {});
        c.listen(greetingProvider, this, [](const QString &, const QString &) {});
        c.listen(tokenSelection, this, [&](const QString &, const QString &) { ++tokenChanges; });
        g_tokenBuilds = g_greetingBuilds = 0;
        c.read(sessionProvider.notifier()).set(to);
        QTEST(g_tokenBuilds, "tokenBuilds");
        QTEST(g_greetingBuilds, "greetingBuilds");
        QTEST(tokenChanges, "tokenChanges");
        QCOMPARE(c.read(tokenEchoProvider), to.token);
        QCOMPARE(c.read(greetingProvider), QStringLiteral("Hello ") + to.name);
    }

    void invalidateRebuildsNowWhenWatchedElseOnRead_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::addColumn<int>("buildsRightAfter");
        QTest::newRow("watched: at once") << true << 2;
        QTest::newRow("not watched: on the next read") << false << 1;
    }
    void invalidateRebuildsNowWhenWatchedElseOnRead()
    {
        QFETCH(bool, watched);
        Container c;
        QCOMPARE(c.read(keptProvider), 1);
        if (watched)
            c.listen(keptProvider, this, [](int, int) {});
        c.invalidate(keptProvider);
        QTEST(g_lifetimeBuilds, "buildsRightAfter");
        QCOMPARE(g_disposed, 1); // the old build was cleaned up either way
        QCOMPARE(c.read(keptProvider), 2);
        QCOMPARE(c.refresh(keptProvider), 3);
    }

    void notifierRebuildKeepsItsControllerAndCleansUp()
    {
        Container c;
        c.listen(followerProvider, this, [](int, int) {});
        TokenFollower &follower = c.read(followerProvider.notifier());
        c.read(sessionProvider.notifier()).set({QStringLiteral("t1"), QStringLiteral("A")});
        c.read(sessionProvider.notifier()).set({QStringLiteral("t1"), QStringLiteral("B")});
        QCOMPARE(&c.read(followerProvider.notifier()), &follower);
        QCOMPARE(follower.builds, 2);
        QCOMPARE(follower.cleanups, 1);
        QCOMPARE(c.read(followerProvider), 2);
    }

    void controllerReachesOtherProvidersThroughItsRef()
    {
        Container c;
        c.read(sessionProvider.notifier()).set({QStringLiteral("t1"), QStringLiteral("A")});
        SignOutController &controller = c.read(signOutProvider.notifier());
        QSignalSpy spy(&controller, &SignOutController::signedOut);
        controller.signOut();
        QCOMPARE(spy.count(), 1);
        QVERIFY(c.read(signOutProvider));
        QCOMPARE(c.read(tokenEchoProvider), QString());
        QCOMPARE(controller.state(), true);
    }

    void autoDisposeWhenNothingListens_data()
    {
        QTest::addColumn<bool>("autoDispose");
        QTest::newRow("auto-disposed provider is dropped") << true;
        QTest::newRow("kept provider stays") << false;
    }
    void autoDisposeWhenNothingListens()
    {
        QFETCH(bool, autoDispose);
        const Provider<int> &p = autoDispose ? droppedProvider : keptProvider;
        Container c;
        auto *owner = new QObject(this);
        c.listen(p, owner, [](int, int) {});
        delete owner;
        QVERIFY(zp::test::runUntilIdle());
        QCOMPARE(c.isAlive(p), !autoDispose);
        QCOMPARE(g_disposed, autoDispose ? 1 : 0);
        // The next reader builds it afresh.
        c.read(p);
        QCOMPARE(g_lifetimeBuilds, autoDispose ? 2 : 1);
    }

    void autoDisposeSurvivesAHandOverAndFreesItsSources()
    {
        Container c;
        Subscription first = c.listen(droppedChildProvider, this, [](int, int) {});
        first.cancel();
        QVERIFY(!first.isActive());
        // A successor subscribes before the event loop runs: the value is kept.
        Subscription second = c.listen(droppedChildProvider, this, [](int, int) {});
        QVERIFY(zp::test::runUntilIdle());
        QVERIFY(c.isAlive(droppedChildProvider));
        QCOMPARE(g_lifetimeBuilds, 1);
        second.cancel();
        QTRY_VERIFY(!c.isAlive(droppedProvider));
        QVERIFY(!c.isAlive(droppedChildProvider));
        QCOMPARE(g_disposed, 1);
    }

    void readOnceAutoDisposedIsDropped()
    {
        Container c;
        QCOMPARE(c.read(droppedProvider), 1);
        QTRY_VERIFY(!c.isAlive(droppedProvider));
    }

    void familyMembersLiveOnTheirOwn()
    {
        Container c;
        QCOMPARE(&setTitleProvider(7), &setTitleProvider(7));
        QVERIFY(&setTitleProvider(7) != &setTitleProvider(8));
        c.listen(setTitleProvider(7), this, [](const QString &, const QString &) {});
        c.listen(setTitleProvider(8), this, [](const QString &, const QString &) {});
        QCOMPARE(c.read(setTitleProvider(7)), QStringLiteral("Set 7 for "));
        QCOMPARE(c.read(setTitleProvider(8)), QStringLiteral("Set 8 for "));

        c.invalidate(setTitleProvider(7));
        QCOMPARE(g_memberBuilds.value(7), 2);
        QCOMPARE(g_memberBuilds.value(8), 1);

        c.invalidate(setTitleProvider);
        QCOMPARE(g_memberBuilds.value(7), 3);
        QCOMPARE(g_memberBuilds.value(8), 2);

        c.read(sessionProvider.notifier()).set({QStringLiteral("t9"), {}});
        QCOMPARE(c.read(setTitleProvider(8)), QStringLiteral("Set 8 for t9"));
    }

    void familyKeysOfEveryKind()
    {
        Container c;
        QCOMPARE(&byTextProvider(QStringLiteral("नमस्ते")), &byTextProvider(QStringLiteral("नमस्ते")));
        QCOMPARE(c.read(byTextProvider(QStringLiteral("abc"))), 3);
        QCOMPARE(&byLanguageProvider(Language::nepali), &byLanguageProvider(Language::nepali));
        QCOMPARE(c.read(byLanguageProvider(Language::nepali)), 1);
        const SetKey key{4, Language::nepali};
        QCOMPARE(&byStructProvider(key), &byStructProvider(SetKey{4, Language::nepali}));
        QVERIFY(&byStructProvider(key) != &byStructProvider(SetKey{4, Language::english}));
        QCOMPARE(c.read(byStructProvider(key)), qint64(41));
    }

    void overridesApplyToTheirContainerOnly()
    {
        Container plain;
        Container c(
            {keptProvider.overrideWithValue(99),
             setTitleProvider.overrideWith(
                 [](Ref &, const qint64 &id) { return QStringLiteral("fake %1").arg(id); }),
             sessionProvider.overrideWith([] { return std::make_unique<SignedInSession>(); })});
        QCOMPARE(c.read(keptProvider), 99);
        QCOMPARE(c.read(setTitleProvider(3)), QStringLiteral("fake 3"));
        QCOMPARE(c.read(tokenEchoProvider), QStringLiteral("fake-token"));
        QVERIFY(dynamic_cast<SignedInSession *>(&c.read(sessionProvider.notifier())));
        // A dependent of an overridden provider sees the override.
        QCOMPARE(c.read(greetingProvider), QStringLiteral("Hello Fake"));

        QCOMPARE(plain.read(keptProvider), 1);
        QCOMPARE(plain.read(setTitleProvider(3)), QStringLiteral("Set 3 for "));
        QCOMPARE(plain.read(tokenEchoProvider), QString());
    }

    void equalStateIsNotAnnounced()
    {
        Container c;
        int calls = 0;
        c.listen(counterProvider, this, [&](int, int) { ++calls; });
        c.read(counterProvider.notifier()).set(0);
        QCOMPARE(calls, 0);
        c.read(counterProvider.notifier()).set(3);
        c.read(counterProvider.notifier()).set(3);
        QCOMPARE(calls, 1);
    }

    void refListenEndsWithItsBuild()
    {
        Container c;
        c.read(echoListenerProvider);
        c.read(counterProvider.notifier()).set(1);
        c.invalidate(echoListenerProvider);
        c.read(echoListenerProvider);
        c.read(counterProvider.notifier()).set(2);
        // One listener at a time: the first build's listener went with it.
        const QList<std::pair<int, int>> expected{{0, 1}, {1, 2}};
        QCOMPARE(g_heard, expected);
    }

    void buildErrorsAreRethrownOnRead()
    {
        Container c;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.read(throwingProvider));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.read(throwingProvider));
        QCOMPARE(c.read(keptProvider), 1); // the container is still fine
    }

    void cyclesAreReported()
    {
        Container c;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.read(cycleAProvider));
    }
};

QTEST_MAIN(TestContainer)
#include "test_container.moc"
