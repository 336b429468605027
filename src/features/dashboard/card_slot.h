#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace zp {

// Holds one card in its place in the page and takes no space (nor the gap of its layout) while
// the card is missing or hidden. A new card replaces the old one.
class CardSlot final : public QWidget {
    Q_OBJECT
public:
    explicit CardSlot(const QString &name, QWidget *parent = nullptr, const QMargins &margins = {});

    void setCard(QWidget *card);
    [[nodiscard]] QWidget *card() const { return m_card; }
    // False keeps the slot empty-looking whatever its card does.
    void setWanted(bool wanted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshVisibility();

    QVBoxLayout *m_layout;
    QWidget *m_card = nullptr;
    bool m_wanted = true;
};

} // namespace zp
