#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

namespace zp {

// Rows of equal column width in which every tile is as tall as its row's tallest tile.
// columns = max(1, min(fit, min(maxColumns, max(need, n)))) with fit the most columns at which no
// tile is narrower than minTileWidth and need the fewest at which none is wider than maxTileWidth.
class EqualHeightGridLayout final : public QLayout {
    Q_OBJECT
public:
    EqualHeightGridLayout(qreal minTileWidth, qreal maxTileWidth, qreal gap, int maxColumns,
                          QWidget *parent = nullptr);
    ~EqualHeightGridLayout() override;

    [[nodiscard]] static int columnsFor(qreal width, int count, qreal minTileWidth,
                                        qreal maxTileWidth, qreal gap, int maxColumns);
    [[nodiscard]] int columnsFor(qreal width) const;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    // Lays out (or only measures when `apply` is off) in `rect`; returns the height used.
    int layoutIn(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    qreal m_minTileWidth;
    qreal m_maxTileWidth;
    qreal m_gap;
    int m_maxColumns;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};

// A widget holding an EqualHeightGridLayout; every use in the program passes 230, 400, 16, 4.
class EqualHeightGrid : public QWidget {
    Q_OBJECT
public:
    explicit EqualHeightGrid(QWidget *parent = nullptr);
    EqualHeightGrid(qreal minTileWidth, qreal maxTileWidth, qreal gap, int maxColumns,
                    QWidget *parent = nullptr);

    void addWidget(QWidget *child);
    // Deletes every child.
    void clear();
    [[nodiscard]] int count() const { return m_layout->count(); }
    [[nodiscard]] QWidget *widgetAt(int index) const;
    [[nodiscard]] int columns() const { return m_layout->columnsFor(width()); }

private:
    EqualHeightGridLayout *m_layout;
};

} // namespace zp
