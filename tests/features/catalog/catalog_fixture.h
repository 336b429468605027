#pragma once

#include "api_fixture.h"
#include "fake_url_opener.h"
#include "navigator_window.h"
#include "ui_kit.h"

#include "app/screen_wiring.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "state/container.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QTest>

#include <memory>

namespace zp::test {

// The development backend with every seeded route and the program's wiring; links that the
// pages open are recorded instead of opened. Made before the window, gone after it.
struct CatalogParts {
    explicit CatalogParts(std::vector<zp::Override> extra)
    {
        extra.push_back(urlOpenerProvider.overrideWithValue(
            zp::test::recordingUrlOpener([this](const QUrl &url) { opened.append(url); })));
        // Then the program's wiring: the sections, the post page.
        for (Override &o : screenOverrides())
            extra.push_back(std::move(o));
        BackendOptions options;
        options.overrides = std::move(extra);
        backend = std::make_unique<ApiBackend>(std::move(options));
    }

    QList<QUrl> opened;
    std::unique_ptr<ApiBackend> backend;
};

// That backend under the kit's window: a navigator whose first page is `home`, the snack host
// and the dialog host.
class CatalogFixture : public CatalogParts, public NavigatorWindow {
public:
    explicit CatalogFixture(std::vector<zp::Override> extra = {})
        : CatalogParts(std::move(extra)),
          NavigatorWindow(backend->c(), Hosts{&backend->clock, true})
    {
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
};

// A day `days` from today as the backend writes it.
[[nodiscard]] inline std::string dayFromToday(qint64 days)
{
    return QDate::currentDate().addDays(days).toString(Qt::ISODate).toStdString();
}

} // namespace zp::test
