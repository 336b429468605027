#pragma once

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace zp::test {

// Headless Chromium in a profile of its own, driven over its DevTools protocol: a page is loaded,
// clicked and filled in as a person would, and drawn for the screenshots. The browser, its
// helpers and the profile go with the object, also when a test returns early; a test process
// that dies takes the browser with it.
class HeadlessBrowser final {
public:
    // Why no browser can run here, or an empty text when one can: for ZP_REQUIRE_DEVICE.
    [[nodiscard]] static QString whyNot();

    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser &) = delete;
    HeadlessBrowser &operator=(const HeadlessBrowser &) = delete;

    // Starts the browser with one empty tab; false, with error(), when it does not come up.
    [[nodiscard]] bool start(int timeoutMs = 60000);
    // What went wrong last, with the end of the browser's own output.
    [[nodiscard]] QString error() const;

    // Loads the address in the tab and waits for its load event.
    [[nodiscard]] bool open(const QUrl &url, int timeoutMs = 30000);
    // The script's value in the page (a promise is awaited); none when it throws or the page
    // goes away under it.
    [[nodiscard]] std::optional<QJsonValue> evaluate(const QString &script, int timeoutMs = 30000);
    // Waits until the script's value is true, across the page's navigations.
    [[nodiscard]] bool waitFor(const QString &condition, int timeoutMs = 30000);
    // Waits until the element's text holds `text`.
    [[nodiscard]] bool waitForText(const QString &selector, const QString &text,
                                   int timeoutMs = 30000);
    // The element's text; none when the page has no such element.
    [[nodiscard]] std::optional<QString> text(const QString &selector);
    // Moves the mouse to the middle of the element, scrolled into view, and presses and releases
    // the left button there. Refuses when something else lies over that point.
    [[nodiscard]] bool click(const QString &selector, int timeoutMs = 30000);
    // Puts files in a file input as the file chooser would.
    [[nodiscard]] bool chooseFiles(const QString &selector, const QStringList &paths);
    // The tab's viewport as drawn; a null image when it cannot be had.
    [[nodiscard]] QImage screenshot(int timeoutMs = 30000);

    [[nodiscard]] qint64 processId() const;
    [[nodiscard]] QString profilePath() const;

private:
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params = {},
                                    int timeoutMs = 30000);
    void received(const QString &message);
    void fail(const QString &why);
    void stop();

    std::unique_ptr<QTemporaryDir> m_profile;
    QProcess m_process;
    QWebSocket m_socket;
    QByteArray m_output;
    QString m_error;
    QString m_session;
    int m_nextId = 1;
    int m_loads = 0;
    QHash<int, QJsonObject> m_replies;
};

} // namespace zp::test
