// The container's widget side: a widget finds the container of its window, and a subscription
// held by a widget ends with it.
#include "state/state.h"

#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace zp;

namespace {

// build() gives 0, which is the first value the subscription test expects to see; set() then goes
// through setState(), as a provider's own change would.
class Counter final : public Notifier<int> {
public:
    int build(Ref &) override { return 0; }
    void set(int v) { setState(v); }
};
inline const NotifierProvider<Counter> counterProvider;

} // namespace

class TestContainerWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt forgets the pattern after each test function, so it is set again here before every one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void subscriptionsEndWithTheirWidget()
    {
        Container c;
        auto *widget = new QWidget;
        QList<int> seen;
        Subscription s = c.watch(counterProvider, widget, [&](int v) { seen.append(v); });
        c.read(counterProvider.notifier()).set(1);
        QVERIFY(s.isActive());
        // The callback captures `seen` by reference, and the widget's end has to make `s` inactive
        // without a call on `s` itself, so the later set(2) must leave `seen` at 0 and 1.
        delete widget;
        QVERIFY(!s.isActive());
        c.read(counterProvider.notifier()).set(2);
        const QList<int> expected{0, 1};
        QCOMPARE(seen, expected);
    }

    void widgetsFindTheirWindowsContainer()
    {
        Container rootContainer;
        Container windowContainer;
        QWidget window;
        // Two levels below the window, so the lookup has to climb past a parent with no container
        // attached.
        auto *child = new QWidget(new QWidget(&window));
        QWidget stray;

        QVERIFY_THROWS_EXCEPTION(std::logic_error, Container::of(&stray));
        Container::setRoot(&rootContainer);
        windowContainer.attach(&window);
        QCOMPARE(&Container::of(child), &windowContainer);
        QCOMPARE(&Container::of(&stray), &rootContainer);
        // The root is a local of this test, so the global pointer is cleared before it goes out of
        // scope.
        Container::setRoot(nullptr);
    }
};

QTEST_MAIN(TestContainerWidgets)
#include "test_container_widgets.moc"
