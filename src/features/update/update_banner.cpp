/*
 * Shows the state of the self-update as a strip with an icon, a text, buttons and a progress line.
 * The constructor builds every widget once and then watches updateProvider; showState picks what
 * is visible for each state. The buttons change nothing here: they call the controller, and its
 * new state comes back through the watch. The accent colour set by showState is also what
 * paintEvent draws with.
 */
#include "features/update/update_banner.h"

#include "features/update/update_controller.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/progress_line.h"
#include "kit/widgets/visibility.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace zp {

UpdateBanner::UpdateBanner(QWidget *parent) : QFrame(parent), m_accent(Palette::blue)
{
    setObjectName(QStringLiteral("update-banner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 1); // the accent line below
    rows->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);

    m_icon = new IconGlyph(QStringLiteral("system_update"), m_accent, 20, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_text = new PlainLabel(this);
    m_text->setObjectName(QStringLiteral("update-banner-text"));
    m_text->setTextStyle(TextStyles::body());
    m_text->setMaxLines(2);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_later = new AppButton(QStringLiteral("Later"), this);
    m_later->setObjectName(QStringLiteral("update-later"));
    m_later->setVariant(AppButtonVariant::ghost);
    // The notifier is looked up at the click, so the banner holds no pointer to the controller.
    m_later->setOnPressed([this] { Container::of(this).read(updateProvider.notifier()).later(); });
    row->addWidget(m_later);

    m_now = new AppButton(QStringLiteral("Update now"), this);
    m_now->setObjectName(QStringLiteral("update-now"));
    m_now->setOnPressed(
        [this] { Container::of(this).read(updateProvider.notifier()).startInstall(); });
    row->addWidget(m_now);

    m_retry = new AppButton(QStringLiteral("Try again"), this);
    m_retry->setObjectName(QStringLiteral("update-retry"));
    m_retry->setVariant(AppButtonVariant::outline);
    // The same call as "Update now": install() takes its offer from a failed state as well as from
    // an available one.
    m_retry->setOnPressed(
        [this] { Container::of(this).read(updateProvider.notifier()).startInstall(); });
    row->addWidget(m_retry);

    rows->addLayout(row);
    m_progress = progressLine(3, Palette::border, Palette::blue, this);
    rows->addWidget(m_progress);

    // Last in the constructor, because showState uses all the child widgets made above.
    Container::of(this).watch(updateProvider, this,
                              [this](const UpdateState &state) { showState(state); });
}

void UpdateBanner::showState(const UpdateState &state)
{
    const std::optional<UpdateInfo> offer = offerOf(state);
    const auto *available = std::get_if<UpdateAvailable>(&state);
    // Only an available offer can be dismissed; a download or a failure shows again even after
    // "Later".
    const bool visible = offer && !(available && available->dismissed);
    showWhen(this, visible);
    if (!visible) {
        return;
    }
    const QString version = offer->version.value_or(QString());
    const auto *downloading = std::get_if<UpdateDownloading>(&state);
    const auto *failed = std::get_if<UpdateFailed>(&state);

    m_accent = failed ? Palette::amber : Palette::blue;
    m_icon->setColour(m_accent);
    if (available) {
        m_icon->setName(QStringLiteral("system_update"));
        // Only the first note fits the strip: version 2.1 with the notes "Faster start" and
        // "Fixes" reads "Version 2.1 is ready: Faster start".
        QString text = QStringLiteral("Version ") + version + QStringLiteral(" is ready");
        if (!offer->notes.isEmpty()) {
            text += QStringLiteral(": ") + offer->notes.first();
        }
        m_text->setText(text);
    } else if (downloading) {
        m_icon->setName(QStringLiteral("downloading"));
        m_text->setText(QStringLiteral("Downloading version %1… %2%")
                            .arg(version)
                            .arg(downloadPercent(downloading->progress)));
        // The share from 0 to 1 becomes thousandths, so the line moves in finer steps than the
        // whole percent in the text: 0.4567 gives 457.
        m_progress->setValue(int(std::lround(downloading->progress * 1000)));
    } else if (failed) {
        m_icon->setName(QStringLiteral("error_outline"));
        m_text->setText(failed->message);
    } else {
        m_icon->setName(QStringLiteral("hourglass_top"));
        m_text->setText(QStringLiteral("Installing the update. The app restarts by itself…"));
    }
    // Each button belongs to one state, so none is left to press during a download or an install.
    showWhen(m_later, available != nullptr);
    showWhen(m_now, available != nullptr);
    showWhen(m_retry, failed != nullptr);
    showWhen(m_progress, downloading != nullptr);
    // Qt does not know that m_accent changed, so the repaint has to be requested.
    update();
}

void UpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Order matters: the opaque ground first, then the 10 % tint over it, then the solid line. The
    // line uses the bottom pixel row, which the layout's bottom margin of 1 keeps free of child
    // widgets.
    painter.fillRect(rect(), Palette::ink);
    painter.fillRect(rect(), withAlpha(m_accent, 0.10));
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_accent);
}

} // namespace zp
