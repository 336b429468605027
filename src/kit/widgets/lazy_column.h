#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QTimer;

namespace zp {

// A column of cards, one per key, as wide as the column, `spacing` apart, that makes and shows
// only the cards in and near the view of the scroll area around it: a long list costs what is
// on screen, not its length. Cards once made are kept, hidden out of view, up to a few hundred;
// the height of a card not yet made is the mean of those measured.
class LazyColumn final : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(qint64 key, QWidget *parent)>;

    LazyColumn(int spacing, Factory make, QWidget *parent = nullptr);

    // The cards to stand in the column, in order; a key appears at most once.
    void setKeys(QList<qint64> keys);
    [[nodiscard]] const QList<qint64> &keys() const { return m_keys; }
    // Deletes every card made: the next placing makes them again.
    void clear();
    // The card of `key` when it has been made, else null.
    [[nodiscard]] QWidget *cardOf(qint64 key) const { return m_cards.value(key); }
    [[nodiscard]] int madeCount() const { return int(m_cards.size()); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // What a placing may make: the cards in view, or a few of those a view above and below.
    enum class Reach { view, ahead };

    [[nodiscard]] int guess() const;
    [[nodiscard]] int heightOf(qint64 key) const;
    [[nodiscard]] int totalHeight() const;
    // The scroll area's view in the column's own coordinates.
    [[nodiscard]] QRect view() const;
    void remember(qint64 key, int height);
    void followScrollArea();
    void placeNow();
    // True when it made a card.
    bool place(Reach reach);
    void chainAfter(QWidget *card, int index);
    void dropFarCards(const QSet<qint64> &shown);

    int m_spacing;
    Factory m_make;
    QTimer *m_ahead;
    QList<qint64> m_keys;
    QHash<qint64, QWidget *> m_cards;
    // Heights measured at m_measuredWidth, and those of an earlier width.
    QHash<qint64, int> m_heights;
    QHash<qint64, int> m_guesses;
    int m_measuredWidth = -1;
    qint64 m_measuredSum = 0;
    mutable int m_total = -1;
    // The view of the scroll area around, a plain widget: it may be asked while the area itself
    // is half destroyed.
    QPointer<QWidget> m_port;
    bool m_followed = false;
    bool m_placing = false;
};

} // namespace zp
