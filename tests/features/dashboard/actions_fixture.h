#pragma once

#include "api_fixture.h"
#include "fake_exam_window.h"
#include "fake_recorder.h"
#include "fake_starter_files.h"
#include "lobby_stand_in.h"
#include "navigator_window.h"
#include "task_outcome.h"
#include "ui_kit.h"

#include "app/screen_wiring.h"
#include "data/providers.h"
#include "features/practical/exam_providers.h"
#include "kit/theme.h"
#include "services/screen_recorder_provider.h"
#include "state/container.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace zp::test {

// The development backend with the exam page's outside world faked, so a pushed exam page only
// sits there. Made before the window, gone after it.
struct ActionsParts {
    explicit ActionsParts(std::vector<zp::Override> extra)
    {
        // The real lobby checks the microphone and speakers; these suites see what was asked.
        extra.push_back(lobbyStandInOverride());
        extra.push_back(screenRecorderFactoryProvider.overrideWithValue(
            [recorder = recorder]() -> std::shared_ptr<ScreenRecorder> { return recorder; }));
        extra.push_back(
            starterFilesProvider.overrideWithValue(std::shared_ptr<StarterFiles>(files)));
        extra.push_back(windowLayerProvider.overrideWithValue(
            [layer = layer](QWidget *) -> std::shared_ptr<WindowLayer> { return layer; }));
        extra.push_back(examWindowProvider.overrideWithValue(
            [exam = examWindow](WindowLayer &, QWidget *) -> std::shared_ptr<ExamWindow> {
                return exam;
            }));
        // The program's wiring for the rest: the post page.
        for (Override &o : screenOverrides())
            extra.push_back(std::move(o));
        backend = std::make_unique<ApiBackend>(practicalBackend(std::move(extra)));
    }

    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    std::shared_ptr<FakeStarterFiles> files = std::make_shared<FakeStarterFiles>();
    std::shared_ptr<FakeWindowLayer> layer = std::make_shared<FakeWindowLayer>();
    std::shared_ptr<FakeExamWindow> examWindow = std::make_shared<FakeExamWindow>();
    std::unique_ptr<ApiBackend> backend;
};

// That backend under the kit's window: a navigator whose first page is the view that asks
// (`home`, laid out by each suite), the snack host and the dialog host.
class ActionsFixture : public ActionsParts, public NavigatorWindow {
public:
    explicit ActionsFixture(std::vector<zp::Override> extra = {})
        : ActionsParts(std::move(extra)),
          NavigatorWindow(backend->c(), Hosts{&backend->clock, true, false})
    {
        window->resize(1000, 800);
    }
    ~ActionsFixture()
    {
        window.reset();
        backend.reset();
    }

    // Signed in and shown; nothing has asked for the dashboard yet.
    [[nodiscard]] bool startWithoutDashboard()
    {
        if (!backend->signIn())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    [[nodiscard]] bool start()
    {
        if (!startWithoutDashboard())
            return false;
        // Watched, as the pages watch it: an invalidation fetches again at once.
        backend->c().watch(dashboardProvider, window.get(), [](const auto &) {});
        return waitUntil([this] { return backend->c().read(dashboardProvider).hasValue(); });
    }

    [[nodiscard]] Dashboard dashboard() { return backend->c().read(dashboardProvider).value(); }
    [[nodiscard]] qsizetype dashboardFetches() const
    {
        return backend->requests(QStringLiteral("/me/dashboard"));
    }
    [[nodiscard]] qsizetype setFetches(qint64 id) const
    {
        return backend->requests(QStringLiteral("/sets/") + QString::number(id));
    }
};

// The suites over that fixture: the theme once, and for each test a fresh fixture signed in and
// shown, with the dashboard loaded unless the suite starts without it.
class ActionsSuite : public QObject {
    Q_OBJECT
protected:
    enum class Start { withDashboard, withoutDashboard };
    explicit ActionsSuite(Start start = Start::withDashboard) : m_start(start) {}

    std::unique_ptr<ActionsFixture> m_f;

protected Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_f = std::make_unique<ActionsFixture>();
        QVERIFY(m_start == Start::withDashboard ? m_f->start() : m_f->startWithoutDashboard());
    }
    void cleanup() { m_f.reset(); }

private:
    Start m_start;
};

} // namespace zp::test
