#pragma once

// What the tests of the interview and discussion pages share: a window whose navigator holds a
// screen above a home page, and the readings of labels and figure chips.

#include "ui_kit.h"

#include "core/navigation/navigator.h"
#include "core/widgets/plain_label.h"
#include "features/interview/score_parts.h"
#include "state/container.h"

#include <QColor>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <initializer_list>
#include <memory>
#include <vector>

namespace zp::test {

// The colour of the visible label with this key, or an invalid colour.
inline QColor colourOf(const QString &key, QWidget *root)
{
    auto *label = qobject_cast<PlainLabel *>(findVisible(key, root));
    return label ? label->color() : QColor();
}

// "<key>=<value>" for each visible figure chip of these keys, in their order.
inline QStringList chipsShown(QWidget *root, std::initializer_list<const char *> keys)
{
    QStringList shown;
    for (const char *key : keys) {
        if (auto *chip = qobject_cast<MetricChip *>(findVisible(QString::fromLatin1(key), root)))
            shown << QString::fromLatin1(key) + u'=' + chip->value();
    }
    return shown;
}

// A window with the test's container and a navigator whose first page is "home".
class NavigatorWindow {
public:
    explicit NavigatorWindow(std::vector<zp::Override> overrides = {})
        : container(std::make_unique<zp::Container>(std::move(overrides))),
          window(std::make_unique<QWidget>())
    {
        container->attach(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(window.get());
        layout->addWidget(nav);
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        (void)nav->push(home);
    }
    ~NavigatorWindow()
    {
        window.reset();
        container.reset();
    }
    NavigatorWindow(const NavigatorWindow &) = delete;
    NavigatorWindow &operator=(const NavigatorWindow &) = delete;

    // Pushes `screen` and shows the window at `size`; false when the window never showed or
    // the push never settled.
    [[nodiscard]] bool show(QWidget *screen, QSize size)
    {
        (void)nav->push(screen);
        window->resize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) &&
               waitUntil([this] { return !nav->isAnimating(); });
    }

    std::unique_ptr<zp::Container> container;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
};

} // namespace zp::test
