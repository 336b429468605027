#pragma once

#include "core/service_kind.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace zp {

class AppButton;

struct PracticeHeroContent {
    ServiceKind kind = ServiceKind::Interview;
    QString title;
    QString subtitle;
    QString subtitleKey;
    std::optional<qint64> remaining;
    std::optional<qint64> total;
    QString note;
    QString buttonLabel;
    QString buttonIcon;
    std::function<void()> onPressed; // none: the button is disabled
};

// The start card of a live-session page: the service's icon, title, subtitle, the credits bar
// and the start button; one row from 640 px, one column below.
class PracticeHero : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 640;

    explicit PracticeHero(PracticeHeroContent content, QWidget *parent = nullptr);

    // remaining / total clamped to 0..1; none unless both are given and total >= 1.
    [[nodiscard]] static std::optional<double> creditsShare(std::optional<qint64> remaining,
                                                            std::optional<qint64> total);
    [[nodiscard]] AppButton *button() const { return m_button; }
    [[nodiscard]] bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_row = nullptr;
    AppButton *m_button = nullptr;
    bool m_wide = false;
};

// A prominent card of numbered steps: a title and each step's title with its optional detail.
class StepsCard : public QWidget {
    Q_OBJECT
public:
    StepsCard(const QString &title, const QList<std::pair<QString, std::optional<QString>>> &steps,
              const QColor &colour, QWidget *parent = nullptr);
};

} // namespace zp
