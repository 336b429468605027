#pragma once

#include "data/catalog_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zp {

// The colour and icon of a notice level.
struct NoticeLook {
    QColor colour;
    QString icon;
};
[[nodiscard]] NoticeLook noticeLook(NoticeLevel level);

// The URL a notice's link button opens: present only with a label and a URL that parses as a
// web or mail address. Other schemes would have the shell start whatever handles them, so a
// notice cannot launch programs through its link.
[[nodiscard]] std::optional<QUrl> noticeLinkUrl(const AppNotice &notice);

// The notices the backend publishes for one place of the app, each as a bar the candidate can
// close for the rest of the run. Takes no space when no notice is left to show.
class NoticeStrip : public QWidget {
    Q_OBJECT
public:
    explicit NoticeStrip(const QString &screen, QWidget *parent = nullptr);

    // The fetched notices in the server's order; pass none while loading or after a failure.
    void setNotices(QList<AppNotice> notices);
    // The ids closed in this run, on any page.
    void setClosed(QSet<qint64> closed);
    void setOnClose(std::function<void(qint64 id)> onClose);
    void setOnOpenLink(std::function<void(const QUrl &url)> onOpenLink);

    [[nodiscard]] QString screen() const { return m_screen; }
    [[nodiscard]] int barCount() const { return int(m_bars.size()); }

private:
    class Bar;

    // A bar is made once per notice id and updated when the notice comes again; only the bars
    // of notices gone or closed are taken out.
    void refresh();

    QString m_screen;
    QList<AppNotice> m_notices;
    QSet<qint64> m_closed;
    std::function<void(qint64)> m_onClose;
    std::function<void(const QUrl &)> m_onOpenLink;
    QVBoxLayout *m_column;
    QHash<qint64, Bar *> m_bars;
};

// The strip of one placement as the pages use it: the notices for (`postId`, `screen`) from the
// backend, the bars closed in this run, close and link buttons wired to their providers.
[[nodiscard]] NoticeStrip *makeNoticeStrip(const QString &screen, std::optional<qint64> postId,
                                           QWidget *parent);

} // namespace zp
