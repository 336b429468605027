/*
 * Shows the self-update state in two ways: a full-window screen for a mandatory offer and a banner
 * for offers in general. UpdateGate and UpdateBanner each watch updateProvider and redraw
 * themselves from every state they receive; the gate passes mandatory ones on to an
 * UpdateRequiredScreen it creates when first needed. Presses do not change the widgets directly:
 * they call the notifier, and the widgets follow when the next state arrives. The exception is a
 * download page that fails to open, which writes its message straight into the screen's error
 * label.
 */
#include "features/update/update_widgets.h"

#include "core/async.h"
#include "core/config.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/visibility.h"
#include "data/providers.h"
#include "features/update/update_controller.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

constexpr int kColumnWidth = 460;
const QColor kBlue{0x3B, 0x82, 0xF6};
// Marks a failed update in the banner; the other states use kBlue.
const QColor kAmber{0xF5, 0x9E, 0x0B};

Q_LOGGING_CATEGORY(lcUpdateScreen, "zp.update.screen")

void startInstall(QWidget *from)
{
    // install() settles every failure in the state itself; the task finishes on its own.
    startDetached(Container::of(from).read(updateProvider.notifier()).install(), lcUpdateScreen(),
                  "installing the update");
}

// The page is the way out of a required update: when it does not open, the screen says so.
QCoro::Task<void> showIfNotOpened(QPointer<PlainLabel> error, UrlOpener open, QUrl url)
{
    try {
        // The opener and the URL are by-value parameters, so they live in the coroutine frame
        // until the page has opened or failed, whatever the caller does meanwhile.
        QCoro::Task<void> opening = open(url);
        co_await std::move(opening);
    } catch (const OpenError &e) {
        // The wait may outlast the screen. The QPointer turns null when the label is destroyed,
        // and there is then nowhere to show the message.
        if (error) {
            error->setText(e.message());
            showWhen(error, true);
        }
    }
}

} // namespace

int downloadPercent(double share)
{
    // Clamping comes before rounding, so a share outside 0..1 still gives 0 to 100: -0.1 gives 0,
    // 0.994 gives 99 and 0.996 gives 100.
    return int(std::lround(std::clamp(share, 0.0, 1.0) * 100));
}

// --- UpdateRequiredScreen ---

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
    // The page fills itself with the Window role of its palette, so the colour is set on a copy of
    // the palette and given back.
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

    // Made without a parent because it is handed to the card as its content; setState later adds
    // the note labels to this layout.
    auto *notes = new QWidget;
    m_notesLayout = new QVBoxLayout(notes);
    m_notesLayout->setContentsMargins(0, 0, 0, 0);
    m_notesLayout->setSpacing(6);
    m_notesCard = new AppCard(notes, column);
    layout->addWidget(m_notesCard);

    m_progress = progressLine(6, Palette::border, kBlue, column);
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

    // Left without a press handler here: setState supplies one that fits the state, so it has to
    // run before the button is of use.
    m_installButton = new AppButton(QStringLiteral("Update now"), column);
    m_installButton->setObjectName(QStringLiteral("update-required-install"));
    m_installButton->setIconName(QStringLiteral("system_update"));
    m_installButton->setLarge(true);
    layout->addWidget(m_installButton);

    auto *rows = new QVBoxLayout(page);
    rows->addStretch(1);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    // The column takes about 100 of 102 parts of the width until its maximum stops it, and the two
    // stretches then keep it centred. On a page 600 wide, 552 remain inside the margins: 460 for
    // the column and about 46 on each side.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    rows->addLayout(centre);
    rows->addStretch(1);
    rows->setContentsMargins(24, 0, 24, 0);
    // Comes last because Qt expects the page to have its layout before setWidget; from here the
    // scroll area owns the page and all it holds.
    setWidget(page);
}

void UpdateRequiredScreen::setState(const UpdateState &state)
{
    // An idle state yields an empty offer rather than an early return, so the widgets are still
    // brought to a defined look.
    const UpdateInfo offer = offerOf(state).value_or(UpdateInfo{});

    QString paragraph =
        QStringLiteral("This version of ") + kAppTitle +
        QStringLiteral(" is too old to work with our server. Install the new version");
    // The version is optional and may be empty; without this check the sentence would show empty
    // brackets. "2.4.0" gives "Install the new version (2.4.0): it takes a minute…".
    if (offer.version && !offer.version->isEmpty()) {
        paragraph += QStringLiteral(" (") + *offer.version + QLatin1Char(')');
    }
    paragraph += QStringLiteral(": it takes a minute and your sign-in and results stay.");
    m_paragraph->setText(paragraph);

    // States arrive repeatedly during a download with the same notes. Comparing with the last list
    // shown avoids deleting and recreating the labels each time.
    if (offer.notes != m_shownNotes) {
        m_shownNotes = offer.notes;
        // takeAt(0) shifts the remaining items down and returns null once the layout is empty,
        // which ends the loop. The widget is not owned by its item and needs its own delete.
        while (QLayoutItem *item = m_notesLayout->takeAt(0)) {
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
        // The line is set in thousandths of the share, so it moves in smaller steps than the
        // label: 0.333 sets 333 beside 33%.
        m_progress->setValue(int(std::lround(downloading->progress * 1000)));
    }

    const auto *failed = std::get_if<UpdateFailed>(&state);
    // Runs for every state, so an old failure, or a message about the download page, disappears
    // with the next state that is not a failure.
    m_error->setText(failed ? failed->message : QString());
    showWhen(m_error, failed != nullptr);

    // The offer's URL decides which way out is given: with one the app can fetch the installer,
    // without one only the download page is left.
    const bool hasUrl = offer.url.has_value();
    showWhen(m_siteButton, !hasUrl);
    showWhen(m_installButton, hasUrl);
    if (downloading) {
        // Not the busy state: a busy button shows only its spinner, and the percentage must show.
        m_installButton->setLabel(
            QStringLiteral("Downloading… %1%").arg(downloadPercent(downloading->progress)));
        m_installButton->setIconName(QStringLiteral("downloading"));
        // The button stays visible to show progress but loses its handler, so pressing it does not
        // call install() again.
        m_installButton->setOnPressed({});
    } else if (std::holds_alternative<UpdateInstalling>(state)) {
        m_installButton->setLabel(QStringLiteral("Installing…"));
        m_installButton->setIconName(QStringLiteral("hourglass_top"));
        m_installButton->setOnPressed({});
    } else {
        m_installButton->setLabel(QStringLiteral("Update now"));
        m_installButton->setIconName(QStringLiteral("system_update"));
        // Available and failed states both come here. The handler has to be set again, since an
        // earlier download or install state cleared it.
        m_installButton->setOnPressed([this] { install(); });
    }
}

void UpdateRequiredScreen::keyPressEvent(QKeyEvent *event)
{
    // No way back: Esc and Back go nowhere while the update is required.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // An accepted key event is not passed to the parent, so no widget above can treat the key
        // as a way back.
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void UpdateRequiredScreen::openDownloadPage()
{
    Container &container = Container::of(this);
    // The task runs detached, so the press does not wait for the page. m_error becomes a QPointer
    // on the way in, which lets the task notice that the screen is gone.
    startDetached(showIfNotOpened(m_error, container.read(urlOpenerProvider),
                                  container.read(appConfigProvider).downloadPageUri()),
                  lcUpdateScreen(), "opening the download page");
}

void UpdateRequiredScreen::install()
{
    startInstall(this);
}

// --- UpdateGate ---

UpdateGate::UpdateGate(QWidget *child, QWidget *parent) : QStackedWidget(parent), m_child(child)
{
    addWidget(m_child);
    setCurrentWidget(m_child);
    // Watching starts after the child is in the stack, because showState compares against and
    // switches between the stack's pages.
    Container::of(this).watch(updateProvider, this,
                              [this](const UpdateState &state) { showState(state); });
}

void UpdateGate::showState(const UpdateState &state)
{
    // Dismissal plays no part: a mandatory offer cannot be put off.
    if (holdsMandatoryOffer(state)) {
        // Made on the first mandatory offer only: most runs never show it.
        if (!m_screen) {
            m_screen = new UpdateRequiredScreen(this);
            addWidget(m_screen);
        }
        // Filled before it becomes the current page, so it does not appear with empty or outdated
        // content.
        m_screen->setState(state);
        // Focus moves only on the actual switch. Taking it on every state would pull it off the
        // screen's buttons with each progress step. The screen needs it for its Esc and Back
        // handling.
        if (currentWidget() != m_screen) {
            setCurrentWidget(m_screen);
            m_screen->setFocus(Qt::OtherFocusReason);
        }
    } else if (currentWidget() != m_child) {
        // Reached when the state is idle or its offer is optional: the normal page returns and the
        // screen stays hidden in the stack.
        setCurrentWidget(m_child);
    }
}

// --- UpdateBanner ---

UpdateBanner::UpdateBanner(QWidget *parent) : QFrame(parent), m_accent(kBlue)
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
    m_later->setOnPressed([this] { Container::of(this).read(updateProvider.notifier()).later(); });
    row->addWidget(m_later);

    m_now = new AppButton(QStringLiteral("Update now"), this);
    m_now->setObjectName(QStringLiteral("update-now"));
    m_now->setOnPressed([this] { startInstall(this); });
    row->addWidget(m_now);

    m_retry = new AppButton(QStringLiteral("Try again"), this);
    m_retry->setObjectName(QStringLiteral("update-retry"));
    m_retry->setVariant(AppButtonVariant::outline);
    m_retry->setOnPressed([this] { startInstall(this); });
    row->addWidget(m_retry);

    rows->addLayout(row);
    m_progress = progressLine(3, Palette::border, kBlue, this);
    // Added to the outer rows and not to the padded row, so the line runs the full width of the
    // banner.
    rows->addWidget(m_progress);

    Container::of(this).watch(updateProvider, this,
                              [this](const UpdateState &state) { showState(state); });
}

void UpdateBanner::showState(const UpdateState &state)
{
    const std::optional<UpdateInfo> offer = offerOf(state);
    const auto *available = std::get_if<UpdateAvailable>(&state);
    // Later hides the banner only while the state is UpdateAvailable. Once the same offer is
    // downloading, installing or failed, the banner shows again.
    const bool visible = offer && !(available && available->dismissed);
    showWhen(this, visible);
    if (!visible) {
        // The old texts and buttons can stay as they are while hidden; the next visible state sets
        // them again.
        return;
    }
    const QString version = offer->version.value_or(QString());
    const auto *downloading = std::get_if<UpdateDownloading>(&state);
    const auto *failed = std::get_if<UpdateFailed>(&state);

    // Kept in a member because paintEvent uses it too, for the tint and the bottom line.
    m_accent = failed ? kAmber : kBlue;
    m_icon->setColour(m_accent);
    if (available) {
        m_icon->setName(QStringLiteral("system_update"));
        QString text = QStringLiteral("Version ") + version + QStringLiteral(" is ready");
        // Only the first note fits the banner's two lines: "Version 2.4.0 is ready: Faster start".
        if (!offer->notes.isEmpty()) {
            text += QStringLiteral(": ") + offer->notes.first();
        }
        m_text->setText(text);
    } else if (downloading) {
        m_icon->setName(QStringLiteral("downloading"));
        // Each arg call fills the lowest numbered marker left, so the version must come first. A
        // share of 0.426 for 2.4.0 reads "Downloading version 2.4.0… 43%".
        m_text->setText(QStringLiteral("Downloading version %1… %2%")
                            .arg(version)
                            .arg(downloadPercent(downloading->progress)));
        m_progress->setValue(int(std::lround(downloading->progress * 1000)));
    } else if (failed) {
        m_icon->setName(QStringLiteral("error_outline"));
        m_text->setText(failed->message);
    } else {
        // Only UpdateInstalling is left here: idle has no offer and returned above, and the other
        // three have their own branches.
        m_icon->setName(QStringLiteral("hourglass_top"));
        m_text->setText(QStringLiteral("Installing the update. The app restarts by itself…"));
    }
    // Later and Update now go together, Try again belongs to a failure, and during a download or
    // an install no button shows.
    showWhen(m_later, available != nullptr);
    showWhen(m_now, available != nullptr);
    showWhen(m_retry, failed != nullptr);
    showWhen(m_progress, downloading != nullptr);
    // The accent is painted by hand, so a changed colour needs an explicit repaint.
    update();
}

void UpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::ink);
    // The order matters: the tint is mostly transparent and needs the opaque ink beneath it, and
    // the accent line goes on last. At a height of 48 that line is row 47, which the layout's
    // bottom margin of 1 keeps free of child widgets.
    painter.fillRect(rect(), withAlpha(m_accent, 0.10));
    painter.fillRect(QRect(0, height() - 1, width(), 1), m_accent);
}

} // namespace zp
