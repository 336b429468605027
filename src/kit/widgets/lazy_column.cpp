#include "kit/widgets/lazy_column.h"

#include "kit/widgets/tab_order.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace zp {

namespace {

// The height a card is taken to have before any card has been measured.
constexpr int kFirstGuess = 160;
// Cards made ahead of the view per turn of the event loop, so no turn takes long.
constexpr int kAheadPerTurn = 4;
// Cards kept once made; beyond it, those far out of view go.
constexpr int kKept = 300;

int measure(QWidget *card, int width)
{
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

} // namespace

LazyColumn::LazyColumn(int spacing, Factory make, QWidget *parent)
    : QWidget(parent), m_spacing(spacing), m_make(std::move(make)), m_ahead(new QTimer(this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_ahead->setSingleShot(true);
    m_ahead->setInterval(0);
    connect(m_ahead, &QTimer::timeout, this, [this] {
        if (place(Reach::ahead))
            m_ahead->start();
    });
}

void LazyColumn::setKeys(QList<qint64> keys)
{
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    m_total = -1;
    updateGeometry();
    placeNow();
}

void LazyColumn::clear()
{
    for (QWidget *card : std::as_const(m_cards)) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_heights.clear();
    m_guesses.clear();
    m_measuredSum = 0;
    m_total = -1;
    updateGeometry();
    placeNow();
}

int LazyColumn::guess() const
{
    return m_heights.isEmpty() ? kFirstGuess : int(m_measuredSum / m_heights.size());
}

int LazyColumn::heightOf(qint64 key) const
{
    if (const auto it = m_heights.constFind(key); it != m_heights.cend())
        return *it;
    if (const auto it = m_guesses.constFind(key); it != m_guesses.cend())
        return *it;
    return guess();
}

int LazyColumn::totalHeight() const
{
    if (m_total < 0) {
        qint64 sum = 0;
        for (qint64 key : m_keys)
            sum += heightOf(key);
        if (!m_keys.isEmpty())
            sum += qint64(m_spacing) * (m_keys.size() - 1);
        m_total = int(std::min<qint64>(sum, QWIDGETSIZE_MAX));
    }
    return m_total;
}

int LazyColumn::heightForWidth(int) const
{
    // Heights measured at another width stand in until the cards are measured again.
    return totalHeight();
}

QSize LazyColumn::sizeHint() const
{
    return {400, totalHeight()};
}

void LazyColumn::remember(qint64 key, int height)
{
    const auto it = m_heights.find(key);
    if (it != m_heights.end()) {
        if (*it == height)
            return;
        m_measuredSum += height - *it;
        *it = height;
    } else {
        m_heights.insert(key, height);
        m_measuredSum += height;
    }
    m_total = -1;
}

QRect LazyColumn::view() const
{
    if (!m_port)
        return QRect(0, 0, width(), totalHeight()); // not scrolled: every card is in view
    return QRect(mapFrom(m_port.data(), QPoint(0, 0)), m_port->size());
}

void LazyColumn::followScrollArea()
{
    if (m_followed)
        return;
    m_followed = true;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    if (!area)
        return;
    m_port = area->viewport();
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeNow(); });
    m_port->installEventFilter(this);
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_port.data() && event->type() == QEvent::Resize)
        placeNow();
    return QWidget::eventFilter(watched, event);
}

bool LazyColumn::event(QEvent *event)
{
    // A card's content changed its height: measure the cards in view again.
    if (event->type() == QEvent::LayoutRequest)
        placeNow();
    return QWidget::event(event);
}

void LazyColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNow();
}

void LazyColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followScrollArea();
    placeNow();
}

void LazyColumn::placeNow()
{
    if (!isVisible())
        return;
    place(Reach::view);
    if (!m_ahead->isActive())
        m_ahead->start();
}

void LazyColumn::chainAfter(QWidget *card, int index)
{
    // Tab goes from card to card in the column's order, whenever a card was made. The place is
    // found next to the nearest card made, which is a short walk; from the column itself it
    // would pass every card made.
    QWidget *anchor = nullptr;
    for (int i = index - 1; i >= 0 && !anchor; --i) {
        if (QWidget *made = m_cards.value(m_keys.at(i)))
            anchor = lastTabStopOf(made);
    }
    for (int i = index + 1; i < m_keys.size() && !anchor; ++i) {
        QWidget *made = m_cards.value(m_keys.at(i));
        if (made && lastTabStopOf(made)) {
            anchor = tabStopBefore(made);
            if (!anchor)
                return; // the first stop of the window: the card was made after it, at the end
            break;
        }
    }
    tabAfter(anchor ? anchor : tabStopBefore(this), card);
}

bool LazyColumn::place(Reach reach)
{
    if (m_placing || !isVisible())
        return false;
    m_placing = true;
    const int w = width();
    if (w != m_measuredWidth) {
        // Measured at the old width: good guesses until measured again.
        for (auto it = m_heights.cbegin(); it != m_heights.cend(); ++it)
            m_guesses.insert(it.key(), it.value());
        m_heights.clear();
        m_measuredSum = 0;
        m_measuredWidth = w;
        m_total = -1;
    }
    const QRect seen = view();
    // Cards a view above and below stay shown, so a step of scrolling finds them made.
    const QRect kept = seen.adjusted(0, -seen.height(), 0, seen.height());
    const QRect makeIn = reach == Reach::view ? seen : kept;
    int budget = reach == Reach::view ? std::numeric_limits<int>::max() : kAheadPerTurn;
    bool madeAny = false;
    const int totalBefore = totalHeight();
    QSet<qint64> shown;
    int y = 0;
    for (int i = 0; i < m_keys.size(); ++i) {
        if (y > kept.bottom())
            break;
        const qint64 key = m_keys.at(i);
        int h = heightOf(key);
        const bool inKept = y + h > kept.top() && y <= kept.bottom();
        QWidget *card = m_cards.value(key);
        if (!card && inKept && budget > 0 && y + h > makeIn.top() && y <= makeIn.bottom()) {
            card = m_make(key, this);
            m_cards.insert(key, card);
            chainAfter(card, i);
            --budget;
            madeAny = true;
        }
        if (card && inKept) {
            h = measure(card, w);
            remember(key, h);
            card->setGeometry(0, y, w, h);
            card->show();
            shown.insert(key);
        }
        y += h + m_spacing;
    }
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (!shown.contains(it.key()) && !it.value()->isHidden())
            it.value()->hide();
    }
    dropFarCards(shown);
    if (totalHeight() != totalBefore)
        updateGeometry();
    m_placing = false;
    return madeAny;
}

void LazyColumn::dropFarCards(const QSet<qint64> &shown)
{
    if (m_cards.size() <= kKept)
        return;
    const QSet<qint64> wanted(m_keys.cbegin(), m_keys.cend());
    for (auto it = m_cards.begin(); it != m_cards.end() && m_cards.size() > kKept / 2;) {
        if (shown.contains(it.key()) || (wanted.contains(it.key()) && it.value()->hasFocus())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_cards.erase(it);
    }
}

} // namespace zp
