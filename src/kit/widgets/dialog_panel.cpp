#include "kit/widgets/dialog_panel.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zp {

namespace {
constexpr int kPadding = 24;

// The scrolled body asks for the height of what it holds. A dialog that puts the panel in a
// layout of its own reads the panel through that layout, which asks this area and never the
// panel's heightForWidth(): a plain scroll area's bounded hint would scroll the body while the
// window still has room.
class BodyScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QWidget *body = widget();
        if (!body)
            return QScrollArea::sizeHint().height();
        return body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QSize base = QScrollArea::sizeHint();
        return {base.width(), heightForWidth(base.width())};
    }
};
} // namespace

DialogPanel::DialogPanel(int width, int maxHeight, QWidget *parent)
    : QWidget(parent), m_width(width)
{
    setMaximumSize(width, maxHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_headerWidget = new QWidget(this);
    m_header = new QVBoxLayout(m_headerWidget);
    m_header->setContentsMargins(kPadding, kPadding, kPadding, 12);
    m_header->setSpacing(6);
    column->addWidget(m_headerWidget);

    m_scroll = new BodyScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The first field or button takes the focus when the dialog opens, not the body.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_bodyWidget = new QWidget(m_scroll);
    m_bodyWidget->setAutoFillBackground(false);
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(kPadding, 4, kPadding, 8);
    m_body->setSpacing(12);
    m_scroll->setWidget(m_bodyWidget);
    // setWidget() turns the fill on; the panel paints the background.
    m_bodyWidget->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_footerWidget = new QWidget(this);
    m_footer = new QHBoxLayout(m_footerWidget);
    m_footer->setContentsMargins(kPadding, 12, kPadding, kPadding);
    m_footer->setSpacing(8);
    column->addWidget(m_footerWidget);
}

int DialogPanel::heightForWidth(int width) const
{
    const auto part = [width](const QWidget *w) {
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    const int body = m_body->hasHeightForWidth() ? m_body->heightForWidth(width)
                                                 : m_bodyWidget->sizeHint().height();
    return std::min(maximumHeight(), part(m_headerWidget) + body + part(m_footerWidget));
}

QSize DialogPanel::sizeHint() const
{
    return {m_width, heightForWidth(m_width)};
}

QSize DialogPanel::minimumSizeHint() const
{
    return {200, 120};
}

void DialogPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, rect(), theme::kProminentRadius, Palette::panel, Palette::border);
}

} // namespace zp
