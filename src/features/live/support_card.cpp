/*
 * Lists the ways to reach support, one row each for mail, phone, web page and hours, above a
 * button that runs the copy callback given at construction. The constructor builds the rows empty
 * through contact(), which returns their widgets as a Line. set() then fills them through
 * setLine() and can be called again with new details, since each call replaces texts, visibility
 * and button actions.
 */
#include "features/live/support_card.h"

#include "core/build_settings.h"
#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace zp {

using namespace Qt::StringLiterals;

SupportCard::SupportCard(std::function<void()> copy, QWidget *parent) : AppCard(parent)
{
    setObjectName(u"support-card"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(styledText(u"Still stuck? Technical support"_s, TextStyles::title(), body));
    m_email = contact(column, body, u"mail"_s, u"support-email"_s, true);
    m_phone = contact(column, body, u"phone"_s, u"support-phone"_s, false);
    m_url = contact(column, body, u"link"_s, u"support-url"_s, true);
    m_hours = contact(column, body, u"schedule"_s, u"support-hours"_s, false);
    column->addWidget(styledText(u"Send support the diagnostic report: it shows what failed."_s,
                                 TextStyles::mutedBody(), body));
    auto *copyButton = new AppButton(u"Copy report"_s, body);
    copyButton->setObjectName(u"lobby-copy-report"_s);
    copyButton->setVariant(AppButtonVariant::outline);
    copyButton->setIconName(u"content_copy"_s);
    copyButton->setOnPressed(std::move(copy));
    column->addWidget(copyButton, 0, Qt::AlignLeft);
    setChild(body);
}

void SupportCard::set(const SupportInfo &support, const UrlOpener &open)
{
    QUrl mail;
    mail.setScheme(u"mailto"_s);
    mail.setPath(support.email);
    // The address is set as the path rather than parsed from a string, so a question mark in it
    // cannot start extra mail fields. The lambda copies the opener and the URL because it runs on
    // a press, after set() has returned.
    setLine(m_email, support.email, [this, open, mail] { openLink(this, open, mail); });
    // The number from the build settings stands in for an empty one, so this row hides only when
    // both are empty.
    setLine(m_phone,
            support.phone.isEmpty() ? QString::fromUtf8(build::kSupportPhone) : support.phone, {});
    // Only a web page is opened from what the backend sends, never a file or a program.
    const QUrl web(support.url, QUrl::StrictMode);
    const bool isWeb = web.isValid() && !web.host().isEmpty() &&
                       (web.scheme() == u"https"_s || web.scheme() == u"http"_s);
    setLine(m_url, support.url,
            isWeb ? std::function<void()>([this, open, web] { openLink(this, open, web); })
                  : std::function<void()>());
    setLine(m_hours, support.hours, {});
}

SupportCard::Line SupportCard::contact(QVBoxLayout *column, QWidget *body, const QString &icon,
                                       const QString &key, bool opens)
{
    auto *row = new QWidget(body);
    row->setObjectName(key + u"-line"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new IconGlyph(icon, Palette::muted, 16, row));
    QLabel *text = selectableText({}, TextStyles::body(), row);
    text->setObjectName(key);
    layout->addWidget(text, 1);
    // Stays null for rows with nothing to open, which setLine() checks before it sets an action.
    AppButton *open = nullptr;
    if (opens) {
        open = new AppButton(u"Open"_s, row);
        open->setObjectName(key + u"-open"_s);
        open->setVariant(AppButtonVariant::ghost);
        layout->addWidget(open);
    }
    column->addWidget(row);
    return {row, text, open};
}

// An empty value hides the whole row, icon and button included. The action is replaced even when
// the new one is empty, so a link from an earlier call does not linger.
void SupportCard::setLine(const Line &line, const QString &value, std::function<void()> open)
{
    line.text->setText(value);
    line.row->setVisible(!value.isEmpty());
    if (line.open)
        line.open->setOnPressed(std::move(open));
}

} // namespace zp
