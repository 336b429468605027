#include "features/live/check_tile.h"

#include "kit/theme.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

using namespace Qt::StringLiterals;

namespace {

QColor statusColour(const LobbyRow &row)
{
    switch (row.status) {
    case RowStatus::checking:
        return Palette::blue;
    case RowStatus::ok:
        return Palette::green;
    case RowStatus::warn:
        return Palette::amber;
    case RowStatus::fail:
        return row.blocking ? Palette::red : Palette::amber;
    case RowStatus::idle:
        break;
    }
    return Palette::muted;
}

QString statusIcon(const LobbyRow &row)
{
    switch (row.status) {
    case RowStatus::checking:
        return {};
    case RowStatus::ok:
        return u"check_circle"_s;
    case RowStatus::warn:
        return u"warning"_s;
    case RowStatus::fail:
        return row.blocking ? u"cancel"_s : u"warning"_s;
    case RowStatus::idle:
        break;
    }
    return u"radio_button_unchecked"_s;
}

// The dark box that holds a row's fix.
class FixBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised);
        p.drawRoundedRect(rect(), theme::kRadius, theme::kRadius);
    }
};

} // namespace

CheckTile::CheckTile(const LobbyRow &row, QWidget *parent) : AppCard(parent), m_id(row.id)
{
    setObjectName(u"check-"_s + row.id);
    setProminent(true);
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    auto *mark = new QWidget(body);
    mark->setFixedSize(22, 22);
    auto *markLayout = new QHBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(18, mark);
    m_spinner->setObjectName(u"check-"_s + row.id + u"-spinner"_s);
    m_icon = new IconGlyph(u"radio_button_unchecked"_s, Palette::muted, 22, mark);
    m_icon->setObjectName(u"check-"_s + row.id + u"-mark"_s);
    markLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    markLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    line->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_label = styledText({}, TextStyles::body().withWeight(QFont::Medium), body,
                         u"check-"_s + row.id + u"-label"_s);
    m_detail = styledText({}, TextStyles::mutedBody(), body, u"check-"_s + row.id + u"-detail"_s);
    m_detail->setWordWrap(true);
    texts->addWidget(m_label);
    texts->addWidget(m_detail);
    line->addLayout(texts, 1);
    m_column->addLayout(line);

    m_fixBox = new FixBox(body);
    m_fixBox->setObjectName(u"check-"_s + row.id + u"-fix-box"_s);
    auto *fixRow = new QHBoxLayout(m_fixBox);
    fixRow->setContentsMargins(12, 10, 12, 10);
    fixRow->setSpacing(8);
    fixRow->addWidget(new IconGlyph(u"build"_s, Palette::muted, 16, m_fixBox), 0, Qt::AlignTop);
    m_fix = styledText({}, TextStyles::smallText(), m_fixBox, u"check-"_s + row.id + u"-fix"_s);
    m_fix->setWordWrap(true);
    fixRow->addWidget(m_fix, 1);
    m_extras = m_column->count();
    m_column->addWidget(m_fixBox);
    setChild(body);
    set(row);
}

void CheckTile::addControl(QWidget *control)
{
    m_column->insertWidget(m_extras++, control);
}

void CheckTile::set(const LobbyRow &row)
{
    const bool checking = row.status == RowStatus::checking;
    m_spinner->setVisible(checking);
    m_icon->setVisible(!checking);
    if (!checking) {
        m_icon->setName(statusIcon(row));
        m_icon->setColour(statusColour(row));
    }
    m_label->setText(row.label);
    m_detail->setText(row.detail);
    const bool showFix = row.fix && row.status != RowStatus::ok;
    m_fix->setText(showFix ? *row.fix : QString());
    m_fixBox->setVisible(showFix);
}

} // namespace zp
