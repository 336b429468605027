#pragma once

#include <QLayout>
#include <QList>

namespace zp {

// A row that wraps: items keep their size hints and go on the next run when the width is used
// up. `spacing` separates items in a run, `runSpacing` the runs; runs are aligned left, centred
// or right (horizontal part of alignment()), items inside a run top, centred or bottom.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8, int runSpacing = 8);
    ~FlowLayout() override;

    void setSpacing(int spacing) override;
    [[nodiscard]] int spacing() const override { return m_spacing; }
    void setRunSpacing(int runSpacing);
    [[nodiscard]] int runSpacing() const { return m_runSpacing; }
    // Alignment of items inside a run (Qt::AlignTop, AlignVCenter, AlignBottom).
    void setRunAlignment(Qt::Alignment alignment);
    // Every item as tall as the tallest of its run (as far as its maximum allows), so that cards
    // side by side end on one line.
    void setFillsRuns(bool fill);

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
    Qt::Alignment m_runAlignment = Qt::AlignTop;
    bool m_fillsRuns = false;
};

} // namespace zp
