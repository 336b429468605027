#pragma once

#include "api_fixture.h"
#include "fake_url_opener.h"
#include "ui_kit.h"

#include "core/navigation/dialog_host.h"
#include "core/navigation/navigator.h"
#include "core/navigation/snack_host.h"
#include "core/theme.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "state/container.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zp::test {

// The development backend with every seeded route and a window as the program's: a navigator
// whose first page is `home`, the dialog host and the snack host. Links that the pages open are
// recorded instead of opened.
class CatalogFixture {
public:
    explicit CatalogFixture(std::vector<zp::Override> extra = {})
    {
        extra.push_back(urlOpenerProvider.overrideWithValue(
            zp::test::recordingUrlOpener([this](const QUrl &url) { opened.append(url); })));
        BackendOptions options;
        options.overrides = std::move(extra);
        backend = std::make_unique<ApiBackend>(std::move(options));
        window = std::make_unique<QWidget>();
        backend->c().attach(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(window.get());
        layout->addWidget(nav);
        snacks = new SnackHost(window.get(), backend->clock);
        dialogs = new DialogHost(window.get());
        home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        auto *homeLayout = new QVBoxLayout(home);
        homeLayout->setContentsMargins(0, 0, 0, 0);
        (void)nav->push(home);
        window->resize(1100, 800);
    }
    ~CatalogFixture()
    {
        window.reset();
        backend.reset();
    }

    // Signed in (or left signed out) and shown.
    [[nodiscard]] bool start(bool signedIn)
    {
        if (signedIn ? !backend->signIn() : !backend->restored())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <class W> W *place(W *widget)
    {
        home->layout()->addWidget(widget);
        widget->show();
        return widget;
    }

    [[nodiscard]] Container &c() { return backend->c(); }
    [[nodiscard]] qsizetype requests(const QString &path) const { return backend->requests(path); }

    QList<QUrl> opened;
    std::unique_ptr<ApiBackend> backend;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    SnackHost *snacks = nullptr;
    DialogHost *dialogs = nullptr;
    QPointer<QWidget> home;
};

// A day `days` from today as the backend writes it.
[[nodiscard]] inline std::string dayFromToday(qint64 days)
{
    return QDate::currentDate().addDays(days).toString(Qt::ISODate).toStdString();
}

} // namespace zp::test
