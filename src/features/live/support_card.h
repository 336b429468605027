#pragma once

#include "core/platform.h"
#include "data/live_records.h"
#include "kit/widgets/app_card.h"

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zp {

class AppButton;

// Who to write to when the checks do not pass, and the report to send them.
class SupportCard final : public AppCard {
public:
    SupportCard(std::function<void()> copy, QWidget *parent);

    void set(const SupportInfo &support, const UrlOpener &open);

private:
    struct Line {
        QWidget *row;
        QLabel *text;
        AppButton *open;
    };

    static Line contact(QVBoxLayout *column, QWidget *body, const QString &icon, const QString &key,
                        bool opens);
    static void setLine(const Line &line, const QString &value, std::function<void()> open);

    Line m_email;
    Line m_phone;
    Line m_url;
    Line m_hours;
};

} // namespace zp
