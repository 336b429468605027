/*
 * Runs a Chromium process and steers one tab in it by sending JSON commands over a WebSocket.
 * start() must succeed first: it launches the program, learns the port from a file in the profile,
 * connects, and attaches to a new tab whose session id later commands carry. Page actions go
 * through call(), which sends a numbered message and turns the event loop until received() has
 * filed the reply under that number. Failures are reported by return value, with the text left for
 * error(). The destructor shuts down the process, the socket and the profile folder, in that
 * order.
 */
#include "headless_browser.h"

#include "processes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace zp::test {

namespace {

// Empty when the search path holds no such program. It is looked up afresh on each call, so
// whyNot() and start() both go by the PATH of that moment.
QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// A script's text as a JavaScript string literal.
QString quoted(const QString &text)
{
    // QJsonDocument takes only an array or object at the top, so the text is wrapped in an array
    // and the brackets are cut off again: say "hi" becomes ["say \"hi\""] and then "say \"hi\"",
    // quotes and escapes included.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .chopped(1)
        .mid(1);
}

// What is left of a deadline in milliseconds, but at least 1, so a step that begins after the time
// ran out still gets one short try and fails through its own error path.
int remaining(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

} // namespace

QString HeadlessBrowser::whyNot()
{
    return program().isEmpty() ? QStringLiteral("needs chromium on the PATH (./dev installs it)")
                               : QString();
}

HeadlessBrowser::HeadlessBrowser()
{
    // The browser talks a lot on its own; only the end is kept, for the error.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The class is no QObject, so the socket serves as context for the lambda. Members are
    // destroyed in reverse order, the socket before the process, so the connection is gone by the
    // time the process object is.
    QObject::connect(&m_process, &QProcess::readyRead, &m_socket, [this] {
        m_output += m_process.readAll();
        // With 4000 bytes held and 500 more read, the oldest 404 are dropped.
        if (m_output.size() > 4096)
            m_output = m_output.right(4096);
    });
    // Messages are delivered only while the event loop turns, which here happens inside the waits
    // of call() and the other methods.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                     [this](const QString &message) { received(message); });
    // A test process that dies must not leave a browser behind; its helpers follow it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

HeadlessBrowser::~HeadlessBrowser()
{
    // Has to run while the members are still alive: it talks over the socket, waits for the
    // process and needs the profile's path.
    stop();
}

bool HeadlessBrowser::start(int timeoutMs)
{
    // One deadline for the whole start: if launching takes 2000 of 60000 ms, the steps after it
    // share the remaining 58000.
    const QDeadlineTimer deadline(timeoutMs);
    m_profile = std::make_unique<QTemporaryDir>();
    if (!m_profile->isValid()) {
        fail(QStringLiteral("no folder for the profile: ") + m_profile->errorString());
        return false;
    }
    const QString activePort = m_profile->filePath(QStringLiteral("DevToolsActivePort"));
    // Port 0: the browser picks a free one and writes it to DevToolsActivePort, so suites run
    // side by side. No sandbox: the suites may run as root. The password store and the other
    // services are kept off the session bus and the network.
    m_process.start(
        program(),
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
         QStringLiteral("--disable-gpu"), QStringLiteral("--disable-dev-shm-usage"),
         QStringLiteral("--remote-debugging-port=0"),
         QStringLiteral("--user-data-dir=") + m_profile->path(), QStringLiteral("--no-first-run"),
         QStringLiteral("--no-default-browser-check"), QStringLiteral("--password-store=basic"),
         QStringLiteral("--use-mock-keychain"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
         QStringLiteral("--disable-extensions"), QStringLiteral("--mute-audio"),
         QStringLiteral("--window-size=800,900"), QStringLiteral("about:blank")});
    if (!m_process.waitForStarted(remaining(deadline))) {
        fail(QStringLiteral("chromium did not start: ") + m_process.errorString());
        return false;
    }

    // The file holds the port and the browser's own socket path, one a line; it may be seen
    // half written.
    QStringList lines;
    const bool written = QTest::qWaitFor(
        [&] {
            // Opened and read anew at each poll, since the browser creates the file some time
            // after it has started.
            QFile file(activePort);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            // A browser that exits early ends the wait at once instead of using up the deadline.
            return lines.size() >= 2 || m_process.state() == QProcess::NotRunning;
        },
        remaining(deadline));
    // The wait also succeeds when the process has ended, so the line count must be checked again.
    if (!written || lines.size() < 2) {
        fail(QStringLiteral("chromium wrote no DevToolsActivePort"));
        return false;
    }
    // The second line is appended straight after the port and brings its own leading slash.
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:") + lines.at(0) + lines.at(1)));
    if (!QTest::qWaitFor(
            [&] {
                // A refused connection falls back to unconnected, which ends the wait early; the
                // check after the wait tells the two outcomes apart.
                return m_socket.state() == QAbstractSocket::ConnectedState ||
                       m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            remaining(deadline)) ||
        m_socket.state() != QAbstractSocket::ConnectedState) {
        fail(QStringLiteral("no DevTools connection: ") + m_socket.errorString());
        return false;
    }

    // A tab of our own, attached on the same socket.
    const std::optional<QJsonObject> target =
        call(QStringLiteral("Target.createTarget"),
             {{QStringLiteral("url"), QStringLiteral("about:blank")}}, remaining(deadline));
    if (!target)
        return false;
    // With flatten, the tab's messages travel on this socket as ordinary ones marked with a
    // sessionId, which is the form call() sends and received() expects.
    const std::optional<QJsonObject> attached =
        call(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), target->value(QStringLiteral("targetId"))},
              {QStringLiteral("flatten"), true}},
             remaining(deadline));
    if (!attached)
        return false;
    // Must be set before Page.enable: call() adds the session only once it is known, and without
    // it the command would go to the browser, not the tab.
    m_session = attached->value(QStringLiteral("sessionId")).toString();
    // Without this the tab sends no Page.loadEventFired, and open() would wait in vain.
    return call(QStringLiteral("Page.enable"), {}, remaining(deadline)).has_value();
}

QString HeadlessBrowser::error() const
{
    if (m_output.isEmpty())
        return m_error;
    return m_error + QStringLiteral("\nchromium said: ") + QString::fromUtf8(m_output);
}

bool HeadlessBrowser::open(const QUrl &url, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Taken before navigating, because the load event can arrive while call() is still waiting for
    // its reply. If the count was 3 and is already 4 by then, the wait below ends at once.
    const int loadsBefore = m_loads;
    const std::optional<QJsonObject> navigated =
        call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url.toString()}}, timeoutMs);
    if (!navigated)
        return false;
    // A navigation that fails, such as a refused connection, still gets a normal reply; only this
    // field tells.
    if (navigated->contains(QStringLiteral("errorText"))) {
        fail(url.toString() + QStringLiteral(" did not load: ") +
             navigated->value(QStringLiteral("errorText")).toString());
        return false;
    }
    // A lost socket also ends the wait, hence the second look at the count.
    if (!QTest::qWaitFor([&] { return m_loads > loadsBefore || !m_socket.isValid(); },
                         remaining(deadline)) ||
        m_loads == loadsBefore) {
        fail(url.toString() + QStringLiteral(" did not finish loading"));
        return false;
    }
    return true;
}

std::optional<QJsonValue> HeadlessBrowser::evaluate(const QString &script, int timeoutMs)
{
    // returnByValue brings the result as JSON instead of a handle to an object in the page.
    const std::optional<QJsonObject> reply = call(QStringLiteral("Runtime.evaluate"),
                                                  {{QStringLiteral("expression"), script},
                                                   {QStringLiteral("returnByValue"), true},
                                                   {QStringLiteral("awaitPromise"), true}},
                                                  timeoutMs);
    if (!reply)
        return std::nullopt;
    // A script that throws is a successful command to the protocol, so call() does not report it.
    if (reply->contains(QStringLiteral("exceptionDetails"))) {
        fail(QStringLiteral("the page threw: ") +
             QString::fromUtf8(
                 QJsonDocument(reply->value(QStringLiteral("exceptionDetails")).toObject())
                     .toJson(QJsonDocument::Compact)));
        return std::nullopt;
    }
    // A script yielding undefined has no value field, so the caller gets an engaged optional
    // holding an undefined QJsonValue, distinct from the nullopt of a failure.
    return reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

bool HeadlessBrowser::waitFor(const QString &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // A page that is being replaced answers with an error; that is a no, not the end.
    const bool met = QTest::qWaitFor(
        [&] {
            // Each try may use only the time left, so one slow answer cannot stretch the whole
            // wait far beyond the timeout.
            const std::optional<QJsonValue> value = evaluate(condition, remaining(deadline));
            // Only a JSON true counts; a script that yields 1 or a non-empty string reads as false
            // here.
            return value && value->toBool();
        },
        timeoutMs);
    if (!met)
        fail(QStringLiteral("never true: ") + condition);
    return met;
}

bool HeadlessBrowser::waitForText(const QString &selector, const QString &text, int timeoutMs)
{
    // A missing element makes the ?. chain undefined, and === true turns that into a plain false.
    // Both texts go into one arg() call, so a %2 inside the selector is not taken for a
    // placeholder.
    return waitFor(QStringLiteral("document.querySelector(%1)?.textContent.includes(%2) === true")
                       .arg(quoted(selector), quoted(text)),
                   timeoutMs);
}

std::optional<QString> HeadlessBrowser::text(const QString &selector)
{
    const std::optional<QJsonValue> value = evaluate(
        QStringLiteral("document.querySelector(%1)?.textContent ?? null").arg(quoted(selector)));
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

bool HeadlessBrowser::click(const QString &selector, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The middle of the element in the viewport, if that is where a press would land on it.
    const QString where = QStringLiteral(R"((() => {
        const el = document.querySelector(%1);
        if (!el)
            return null;
        el.scrollIntoView({block: 'center', inline: 'center'});
        const box = el.getBoundingClientRect();
        const x = box.left + box.width / 2, y = box.top + box.height / 2;
        const hit = document.elementFromPoint(x, y);
        return hit && (hit === el || el.contains(hit)) ? [x, y] : null;
    })())")
                              .arg(quoted(selector));
    // The script gives null both for a missing element and for a covered one. A box at left 100,
    // top 200, 50 wide and 20 high gives [125, 210]; a hit on a child of the element counts as a
    // hit on it.
    const std::optional<QJsonValue> point = evaluate(where, remaining(deadline));
    if (!point || !point->isArray()) {
        fail(QStringLiteral("nothing to click at ") + selector);
        return false;
    }
    const double x = point->toArray().at(0).toDouble();
    const double y = point->toArray().at(1).toDouble();
    // The order matters: the move puts the pointer over the element before the press, and the page
    // makes a click out of press and release together.
    for (const char *type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
        QJsonObject event{{QStringLiteral("type"), QString::fromLatin1(type)},
                          {QStringLiteral("x"), x},
                          {QStringLiteral("y"), y}};
        if (qstrcmp(type, "mouseMoved") != 0) {
            event.insert(QStringLiteral("button"), QStringLiteral("left"));
            event.insert(QStringLiteral("clickCount"), 1);
        }
        if (!call(QStringLiteral("Input.dispatchMouseEvent"), event, remaining(deadline)))
            return false;
    }
    return true;
}

bool HeadlessBrowser::chooseFiles(const QString &selector, const QStringList &paths)
{
    // Without returnByValue the reply carries an objectId, a handle to the element that the next
    // command needs. A selector that matches nothing yields null, which has no handle.
    const std::optional<QJsonObject> found =
        call(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"),
               QStringLiteral("document.querySelector(%1)").arg(quoted(selector))}});
    const QString object = found ? found->value(QStringLiteral("result"))
                                       .toObject()
                                       .value(QStringLiteral("objectId"))
                                       .toString()
                                 : QString();
    if (object.isEmpty()) {
        fail(QStringLiteral("no file input at ") + selector);
        return false;
    }
    return call(QStringLiteral("DOM.setFileInputFiles"),
                {{QStringLiteral("files"), QJsonArray::fromStringList(paths)},
                 {QStringLiteral("objectId"), object}})
        .has_value();
}

QImage HeadlessBrowser::screenshot(int timeoutMs)
{
    const std::optional<QJsonObject> shot =
        call(QStringLiteral("Page.captureScreenshot"),
             {{QStringLiteral("format"), QStringLiteral("png")}}, timeoutMs);
    if (!shot)
        return {};
    // Data that does not decode as PNG also ends as a null image, but without a message set by
    // fail().
    return QImage::fromData(
        QByteArray::fromBase64(shot->value(QStringLiteral("data")).toString().toLatin1()), "PNG");
}

qint64 HeadlessBrowser::processId() const
{
    return m_process.processId();
}

QString HeadlessBrowser::profilePath() const
{
    // Empty until start() has made the folder.
    return m_profile ? m_profile->path() : QString();
}

std::optional<QJsonObject> HeadlessBrowser::call(const QString &method, const QJsonObject &params,
                                                 int timeoutMs)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        fail(method + QStringLiteral(": the browser is not connected"));
        return std::nullopt;
    }
    // Ids are not reused, so a reply that comes after its call gave up cannot be mistaken for the
    // answer to a later one.
    const int id = m_nextId++;
    QJsonObject message{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    // The browser's own commands go to it; the rest to the tab.
    if (!m_session.isEmpty() && !method.startsWith(QStringLiteral("Target.")) &&
        !method.startsWith(QStringLiteral("Browser.")))
        message.insert(QStringLiteral("sessionId"), m_session);
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // Turns the event loop so that received() can run. A lost connection ends the wait too, so the
    // reply is looked for once more: it may have come just before the loss.
    if (!QTest::qWaitFor(
            [&] {
                return m_replies.contains(id) ||
                       m_socket.state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs) ||
        !m_replies.contains(id)) {
        fail(method + QStringLiteral(" got no answer"));
        return std::nullopt;
    }
    const QJsonObject reply = m_replies.take(id);
    if (reply.contains(QStringLiteral("error"))) {
        fail(method + QStringLiteral(": ") +
             reply.value(QStringLiteral("error"))
                 .toObject()
                 .value(QStringLiteral("message"))
                 .toString());
        return std::nullopt;
    }
    return reply.value(QStringLiteral("result")).toObject();
}

// Sorts incoming messages: those with an id are replies, kept until call() takes them; of the
// events, only load events of our own tab are counted. Text that is not a JSON object parses to an
// empty one and is ignored.
void HeadlessBrowser::received(const QString &message)
{
    const QJsonObject json = QJsonDocument::fromJson(message.toUtf8()).object();
    if (json.contains(QStringLiteral("id")))
        m_replies.insert(json.value(QStringLiteral("id")).toInt(), json);
    else if (json.value(QStringLiteral("method")) == QStringLiteral("Page.loadEventFired") &&
             json.value(QStringLiteral("sessionId")).toString() == m_session)
        ++m_loads;
}

void HeadlessBrowser::fail(const QString &why)
{
    // Only the latest reason is kept, and a later success does not clear it, so error() means
    // something only after a failure.
    m_error = why;
}

void HeadlessBrowser::stop()
{
    // Skipped when the browser never started or has already exited, where waiting would serve
    // nothing.
    if (m_process.state() != QProcess::NotRunning) {
        // Asked first, so the profile is let go of in order; ended when it does not listen.
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            (void)call(QStringLiteral("Browser.close"), {}, 10000);
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    m_socket.abort();
    if (!m_profile)
        return;
    // The helpers (renderer, zygote) outlive the browser by a moment; the profile goes after
    // them, and one that lingers on is ended.
    const QString profile = m_profile->path();
    // The profile path is unique to this object, so it tells these helpers from those of a browser
    // run by another suite.
    if (!QTest::qWaitFor([&] { return processesNaming(profile).isEmpty(); }, 10000)) {
        for (const qint64 pid : processesNaming(profile))
            ::kill(pid_t(pid), SIGKILL);
        (void)QTest::qWaitFor([&] { return processesNaming(profile).isEmpty(); }, 5000);
    }
    // Deletes the folder, which is why it comes last: a helper still running could write into it
    // again.
    m_profile.reset();
}

} // namespace zp::test
