#pragma once

// What the suites of the interview and discussion records share: a record screen shown anew by
// each test in the kit's window, above a home page, and records made from stored JSON.

#include "navigator_window.h"
#include "ui_kit.h"

#include "data/json_readers.h"
#include "kit/theme.h"

#include <QApplication>
#include <QObject>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace zp::test {

// A change to a record's stored JSON; none keeps it as it is.
using JsonChange = std::function<void(Json &)>;

// The record as the backend stores it in `stored`, with `change` applied.
template <class Record> Record recordFrom(const char *stored, const JsonChange &change)
{
    Json json = Json::parse(stored);
    if (change)
        change(json);
    return Record::fromJson(json);
}

class RecordScreenTest : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<NavigatorWindow> m_shown;

    // The record's screen in a fresh window over these overrides; null when it never showed.
    template <class Screen, class Record>
    Screen *showRecord(const Record &record, std::vector<Override> overrides = {},
                       NavigatorWindow::Hosts hosts = {})
    {
        m_shown.reset();
        m_shown = std::make_unique<NavigatorWindow>(std::move(overrides), hosts);
        auto *screen = new Screen(record);
        return m_shown->show(screen, QSize(1000, 1100)) ? screen : nullptr;
    }

    // The shown window laid out and saved as `name`.
    [[nodiscard]] bool shot(const QString &name)
    {
        return waitUntilLaidOut(m_shown->window.get()) &&
               !saveScreenshot(m_shown->window.get(), name).isEmpty();
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void cleanup() { m_shown.reset(); }

    // "Back" leaves the record for the page below it.
    void backCloses()
    {
        QVERIFY(showPlain());
        QVERIFY(click(QStringLiteral("record-back"), m_shown->window.get()));
        QTRY_COMPARE(m_shown->nav->depth(), 1);
    }

protected:
    // Shows the suite's record as stored; false when it never showed.
    [[nodiscard]] virtual bool showPlain() = 0;
};

} // namespace zp::test

Q_DECLARE_METATYPE(zp::test::JsonChange)
