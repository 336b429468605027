/*
 * Fills the window with a scrollable page that asks for a required update and offers either the
 * install or the download page. The constructor builds the widgets once; setState then fills,
 * shows and hides them for the state it is given, and the install button does nothing until it has
 * run. Presses go out through the container to the update notifier or the URL opener. A page that
 * fails to open is reported in the same label as a failed update.
 */
#include "features/update/update_required_screen.h"

#include "core/async.h"
#include "core/config.h"
#include "core/platform.h"
#include "data/providers.h"
#include "features/update/update_controller.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/brand_logo.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/progress_line.h"
#include "kit/widgets/visibility.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace zp {

namespace {

constexpr int kColumnWidth = 460;

Q_LOGGING_CATEGORY(lcUpdateScreen, "zp.update.screen")

// The page is the way out of a required update: when it does not open, the screen says so.
[[nodiscard]] QCoro::Task<void> showIfNotOpened(QPointer<PlainLabel> error, UrlOpener open,
                                                QUrl url)
{
    // The call itself is inside the try too, so an OpenError thrown before the first suspension is
    // caught like a later one.
    try {
        QCoro::Task<void> opening = open(url);
        co_await std::move(opening);
    } catch (const OpenError &e) {
        // The screen may be destroyed while the opener runs; the QPointer is then null and the
        // message is dropped.
        if (error) {
            error->setText(e.message());
            showWhen(error, true);
        }
    }
}

} // namespace

UpdateRequiredScreen::UpdateRequiredScreen(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("update-required"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pagePalette = page->palette();
    pagePalette.setColor(QPalette::Window, Palette::ink);
    page->setPalette(pagePalette);

    auto *column = new QWidget(page);
    column->setMaximumWidth(kColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 32, 0, 32);
    layout->setSpacing(16);

    auto *logo = new BrandLogo(88, column);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto *title = new PlainLabel(QStringLiteral("Please update the app"), column);
    title->setTextStyle(TextStyles::headline());
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(title);

    m_paragraph = new PlainLabel(column);
    m_paragraph->setTextStyle(TextStyles::mutedBody());
    m_paragraph->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_paragraph);

    auto *notes = new QWidget;
    m_notesLayout = new QVBoxLayout(notes);
    m_notesLayout->setContentsMargins(0, 0, 0, 0);
    m_notesLayout->setSpacing(6);
    m_notesCard = new AppCard(notes, column);
    layout->addWidget(m_notesCard);

    m_progress = progressLine(6, Palette::border, Palette::blue, column);
    layout->addWidget(m_progress);

    m_error = new PlainLabel(column);
    m_error->setObjectName(QStringLiteral("update-error"));
    m_error->setTextStyle(TextStyles::body().withColour(Palette::redSoft));
    m_error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_error);

    m_siteButton = new AppButton(QStringLiteral("Open the download page"), column);
    m_siteButton->setObjectName(QStringLiteral("update-required-site"));
    m_siteButton->setIconName(QStringLiteral("open_in_new"));
    m_siteButton->setLarge(true);
    m_siteButton->setOnPressed([this] { openDownloadPage(); });
    layout->addWidget(m_siteButton);

    // No press handler yet: setState sets it, since the state decides whether a press may start
    // anything.
    m_installButton = new AppButton(QStringLiteral("Update now"), column);
    m_installButton->setObjectName(QStringLiteral("update-required-install"));
    m_installButton->setIconName(QStringLiteral("system_update"));
    m_installButton->setLarge(true);
    layout->addWidget(m_installButton);

    // A stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches kColumnWidth; the sides share what is left. A page 1000 wide has 952 inside its
    // margins, so the column takes 460 and each side about 246.
    auto *rows = new QVBoxLayout(page);
    rows->addStretch(1);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    rows->addLayout(centre);
    rows->addStretch(1);
    rows->setContentsMargins(24, 0, 24, 0);
    // Qt wants the page's layout in place before setWidget, which also makes the scroll area the
    // page's owner.
    setWidget(page);
}

void UpdateRequiredScreen::setState(const UpdateState &state)
{
    // Idle has no offer, so a default UpdateInfo stands in and the code below needs no idle case.
    const UpdateInfo offer = offerOf(state).value_or(UpdateInfo{});

    QString paragraph =
        QStringLiteral("This version of ") + kAppTitle +
        QStringLiteral(" is too old to work with our server. Install the new version");
    if (offer.version && !offer.version->isEmpty()) {
        paragraph += QStringLiteral(" (") + *offer.version + QLatin1Char(')');
    }
    paragraph += QStringLiteral(": it takes a minute and your sign-in and results stay.");
    m_paragraph->setText(paragraph);

    // The labels are rebuilt only when the notes differ, so repeated progress states for one offer
    // leave them alone.
    if (offer.notes != m_shownNotes) {
        m_shownNotes = offer.notes;
        while (QLayoutItem *item = m_notesLayout->takeAt(0)) {
            // A layout item does not own its widget, so both are deleted, the widget first because
            // it is reached through the item.
            delete item->widget();
            delete item;
        }
        if (!offer.notes.isEmpty()) {
            auto *heading = new PlainLabel(QStringLiteral("What is new"), m_notesCard->child());
            heading->setTextStyle(TextStyles::label());
            m_notesLayout->addWidget(heading);
            heading->show(); // added to a shown card, a new child stays hidden otherwise
            for (const QString &note : offer.notes) {
                auto *line = new PlainLabel(QStringLiteral("• ") + note, m_notesCard->child());
                line->setTextStyle(TextStyles::body());
                m_notesLayout->addWidget(line);
                line->show();
            }
        }
    }
    showWhen(m_notesCard, !offer.notes.isEmpty());

    const auto *downloading = std::get_if<UpdateDownloading>(&state);
    showWhen(m_progress, downloading != nullptr);
    if (downloading) {
        // Counted in thousandths, finer than the button's percentage: a share of 0.256 sets 256
        // while the label reads 26%.
        m_progress->setValue(int(std::lround(downloading->progress * 1000)));
    }

    const auto *failed = std::get_if<UpdateFailed>(&state);
    // A state other than failed clears the label, including a message left by showIfNotOpened.
    m_error->setText(failed ? failed->message : QString());
    showWhen(m_error, failed != nullptr);

    // Without a URL there is nothing to install from here, so exactly one of the two buttons
    // shows.
    const bool hasUrl = offer.url.has_value();
    showWhen(m_siteButton, !hasUrl);
    showWhen(m_installButton, hasUrl);
    if (downloading) {
        // Not the busy state: a busy button shows only its spinner, and the percentage must show.
        m_installButton->setLabel(
            QStringLiteral("Downloading… %1%").arg(downloadPercent(downloading->progress)));
        m_installButton->setIconName(QStringLiteral("downloading"));
        // An empty handler keeps a second press from asking for another install.
        m_installButton->setOnPressed({});
    } else if (std::holds_alternative<UpdateInstalling>(state)) {
        m_installButton->setLabel(QStringLiteral("Installing…"));
        m_installButton->setIconName(QStringLiteral("hourglass_top"));
        m_installButton->setOnPressed({});
    } else {
        m_installButton->setLabel(QStringLiteral("Update now"));
        m_installButton->setIconName(QStringLiteral("system_update"));
        // Also reached after a failure, so the same button serves as the retry.
        m_installButton->setOnPressed([this] { install(); });
    }
}

void UpdateRequiredScreen::keyPressEvent(QKeyEvent *event)
{
    // No way back: Esc and Back go nowhere while the update is required.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Accepting the key stops it here; an ignored one would travel on to the parent widgets.
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void UpdateRequiredScreen::openDownloadPage()
{
    // This button shows when the offer has no URL, so the address comes from the app
    // configuration.
    Container &container = Container::of(this);
    startDetached(showIfNotOpened(m_error, container.read(urlOpenerProvider),
                                  container.read(appConfigProvider).downloadPageUri()),
                  lcUpdateScreen(), "opening the download page");
}

void UpdateRequiredScreen::install()
{
    Container::of(this).read(updateProvider.notifier()).startInstall();
}

} // namespace zp
