// The explore page's cost follows what is on screen, not the catalogue's length. With 1,000 posts
// served at once: the cards are on screen within 100 ms of the answer (the
// median of the rounds: the page's work on the window's thread and a full repaint), and a
// keystroke of the search costs at most 16 ms (the slowest keystroke of a typed word, median of
// the rounds). With 10,000 posts, no turn of the window's event loop takes over 100 ms from the
// answer through the cards, a search typed and cleared, a filter, and a scroll to the end. The
// program fails over budget.
#include "figures.h"

#include "data/catalog_records.h"
#include "data/device.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "data/session_providers.h"
#include "data/token_store.h"
#include "features/catalog/explore_page.h"
#include "kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

using namespace zp;
using zp::bench::waitFor;

namespace {

constexpr double kShownBudgetMs = 100.0;
constexpr double kKeyBudgetMs = 16.0;
constexpr double kStallBudgetMs = 100.0;
constexpr int kRounds = 9;

class MemoryTokenStore final : public TokenStore {
public:
    std::optional<QString> read() override { return std::nullopt; }
    void write(const QString &) override {}
    void clear() override {}
};

class MemoryDeviceStore final : public DeviceStore {
public:
    QString id() override { return QStringLiteral("5d0c3a52-7f3e-4c1e-9a51-2f1b6f0e8d11"); }
    std::optional<QString> secretFor(const QString &) override { return std::nullopt; }
    void keepSecret(const QString &, const QString &) override {}
    void forgetSecret(const QString &) override {}
};

// Posts of every commission and level, with names that a search narrows step by step.
QByteArray catalogue(int count)
{
    static const char *const names[] = {"Computer Operator", "Section Officer", "Kharidar",
                                        "Nayab Subba",       "Account Officer", "Office Assistant",
                                        "Engineer",          "Ward Secretary"};
    static const char *const levels[] = {"Fifth", "Fourth", "Officer", "Non-gazetted first class"};
    static const char *const commissions[] = {"Central", "Koshi",   "Madhesh", "Bagmati",
                                              "Gandaki", "Lumbini", "Karnali", "Sudurpashchim"};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back({{"id", i + 1},
                        {"slug", "post-" + std::to_string(i + 1)},
                        {"name", std::string(names[i % 8]) + " " + std::to_string(i + 1)},
                        {"description", ""},
                        {"level", levels[(i / 8) % 4]},
                        {"commission", commissions[(i / 3) % 8]},
                        {"interview_only", i % 5 == 0},
                        {"has_discussion", i % 5 != 0},
                        {"from_price_npr", 500 + (i % 7) * 250},
                        {"plan_count", 1 + i % 3}});
    }
    return QByteArray::fromStdString(list.dump());
}

// The longest wait between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }
    // The longest wait since the last mark, noted under `phase`; the meter runs on.
    void mark(const char *phase)
    {
        const double longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
        m_overall = std::max(m_overall, longest);
        bench::note(std::string("explore, 10000 posts: stall in ") + phase, longest, "ms", "");
        m_longest = 0;
        m_since.restart();
    }
    [[nodiscard]] double overall() const { return std::max(m_overall, m_longest); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
    double m_overall = 0;
};

// The catalogue the page is served, read from its JSON as the client reads an answer.
QList<CatalogPost> g_served;

QCoro::Task<QList<CatalogPost>> servedCatalogue(Ref)
{
    // A copy: co_return moves from a named list it is given, and every round asks again.
    QList<CatalogPost> posts = g_served;
    co_return posts;
}

// The client's providers with the catalogue's answer served at once, without a network.
struct Rig {
    std::unique_ptr<Container> c;

    explicit Rig(int posts)
    {
        const auto json = nlohmann::ordered_json::parse(catalogue(posts).toStdString());
        g_served.clear();
        for (const auto &post : json)
            g_served.append(CatalogPost::fromJson(post));
        std::vector<Override> overrides;
        overrides.push_back(catalogProvider.overrideWith(&servedCatalogue));
        overrides.push_back(tokenStoreProvider.overrideWithValue(
            std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())));
        overrides.push_back(deviceStoreProvider.overrideWithValue(
            std::shared_ptr<DeviceStore>(std::make_shared<MemoryDeviceStore>())));
        c = std::make_unique<Container>(std::move(overrides));
    }
};

// A window with the page; the catalogue is asked for again, and the page shown once its answer
// is in. Gives the milliseconds from the answer to the cards painted, or a negative number.
double showPage(Rig &rig, std::unique_ptr<QWidget> &window, ExplorePage *&page)
{
    window = std::make_unique<QWidget>();
    rig.c->attach(window.get());
    window->resize(1280, 800);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer sinceAnswer;
    // Watched before the page is made, so this hears the answer first.
    rig.c->watch(catalogProvider, window.get(), [&sinceAnswer](const auto &value) {
        if (value.hasValue() && !value.isLoading() && !sinceAnswer.isValid())
            sinceAnswer.start();
    });
    rig.c->invalidate(catalogProvider);
    page = new ExplorePage(window.get());
    layout->addWidget(page);
    window->show();
    QWidget *first = nullptr;
    if (!waitFor([&] {
            first = page->findChild<QWidget *>(QStringLiteral("explore-post-1"));
            return first && first->isVisible();
        })) {
        return -1;
    }
    window->repaint();
    return double(sinceAnswer.nsecsElapsed()) / 1e6;
}

// The slowest keystroke of typing `word` and taking it away again.
double slowestKey(QWidget *window, QLineEdit *search, const QString &word)
{
    double slowest = 0;
    const auto key = [&](const QString &text) {
        QElapsedTimer t;
        t.start();
        search->setText(text);
        QCoreApplication::sendPostedEvents();
        window->repaint();
        slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    for (int i = 1; i <= word.size(); ++i)
        key(word.left(i));
    for (int i = int(word.size()) - 1; i >= 0; --i)
        key(word.left(i));
    return slowest;
}

// What a turn of the program's event loop does; outside exec() processEvents() leaves the cards
// a list let go of (deleteLater) in place, and they would pile up as they never do in the app.
void turn(int ms = 0)
{
    if (ms > 0)
        bench::waitFor([] { return false; }, ms);
    else
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);

    // 1,000 posts: the cards after the answer, and the keystrokes.
    std::vector<double> shown;
    std::vector<double> keys;
    int made = 0;
    {
        Rig rig(1000);
        for (int round = 0; round < kRounds; ++round) {
            std::unique_ptr<QWidget> window;
            ExplorePage *page = nullptr;
            const double ms = showPage(rig, window, page);
            if (ms < 0) {
                return bench::notMeasured("the cards did not show");
            }
            shown.push_back(ms);
            auto *search = page->findChild<QLineEdit *>(QStringLiteral("explore-search"));
            keys.push_back(slowestKey(window.get(), search, QStringLiteral("officer")));
            made = std::max<int>(
                made, int(page->findChildren<QWidget *>(
                                  QRegularExpression(QStringLiteral("^explore-post-\\d+$")))
                              .size()));
        }
    }

    // 10,000 posts: the longest stall on the way.
    double stall = 0;
    {
        Rig rig(10000);
        StallMeter meter;
        meter.start();
        std::unique_ptr<QWidget> window;
        ExplorePage *page = nullptr;
        if (showPage(rig, window, page) < 0) {
            return bench::notMeasured("the cards of 10,000 posts did not show");
        }
        meter.mark("the answer to the cards");
        auto *search = page->findChild<QLineEdit *>(QStringLiteral("explore-search"));
        const auto typeSlowly = [&](const QString &word) {
            for (int i = 1; i <= word.size(); ++i) {
                search->setText(word.left(i));
                turn(5);
            }
            for (int i = int(word.size()) - 1; i >= 0; --i) {
                search->setText(word.left(i));
                turn(5);
            }
        };
        typeSlowly(QStringLiteral("section officer"));
        meter.mark("a search typed and cleared");
        auto *levels = page->findChild<QMenu *>(QStringLiteral("explore-level-menu"));
        for (QAction *a : levels->actions())
            if (a->objectName() == u"explore-level-Officer")
                a->trigger();
        turn(50);
        for (QAction *a : levels->actions())
            if (a->objectName() == u"explore-level-all")
                a->trigger();
        turn(50);
        meter.mark("a level filter set and cleared");
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("explore-scroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        // To the end in page steps, as Page Down would go, then straight back to the top.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + scroll->viewport()->height());
            window->repaint();
            turn();
        }
        bar->setValue(0);
        window->repaint();
        turn(50);
        meter.mark("a scroll to the end and back");
        meter.stop();
        stall = meter.overall();
        made = std::max<int>(made,
                             int(page->findChildren<QWidget *>(
                                         QRegularExpression(QStringLiteral("^explore-post-\\d+$")))
                                     .size()));
    }

    const double shownMs = bench::median(shown);
    const double keyMs = bench::median(keys);
    bool held = bench::report({"explore, 1000 posts: cards shown", shownMs, "ms", kShownBudgetMs,
                               true, "after the catalogue's answer"});
    held = bench::report({"explore, 1000 posts: keystroke", keyMs, "ms", kKeyBudgetMs, true,
                          "slowest key of a word, typed and cleared"}) &&
           held;
    held = bench::report({"explore, 10000 posts: longest stall", stall, "ms", kStallBudgetMs, true,
                          "answer, cards, search, filter, scroll to the end"}) &&
           held;
    bench::note("explore: most cards made at once", made, "", "of 10000 posts");
    return held ? 0 : 1;
}
