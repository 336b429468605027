/*
 * Turns a failed load into a title and a text, and builds the widget that shows them above two
 * buttons. The constructor taking a Container wraps signing out in a function and delegates to the
 * other one, which does the whole layout. That function holds the container by reference, so the
 * container must outlive the button that calls it. The error is read once, during construction, so
 * a new failure needs a new widget.
 */
#include "ui/backend_error.h"

#include "core/async.h"
#include "data/api_exception.h"
#include "data/auth_provider.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace zp {

// The general wording is set first and stands for a null error and for exceptions of other types.
// An ApiException then replaces what it knows better: both title and text when offline, otherwise
// the text alone.
LoadFailureText describeLoadFailure(const std::exception_ptr &error)
{
    // Transport failures reach pages as ApiException (offline flag, or the message the failure
    // mapping chose for protocol and TLS errors); anything else is a fault of ours.
    LoadFailureText result;
    result.title = QStringLiteral("Can't load this page");
    result.text = QStringLiteral("Something went wrong. Please try again.");
    // rethrow_exception must not be given a null pointer.
    if (!error)
        return result;
    // Rethrowing is the way to learn the type behind an exception_ptr; the empty catch-all below
    // keeps other types from escaping into the page.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (e.offline()) {
            result.offline = true;
            result.title = QStringLiteral("No internet connection");
            result.text =
                QStringLiteral("Please check that this computer is online, then press Retry.");
        } else {
            result.text = e.message();
        }
    } catch (...) {
    }
    return result;
}

Q_LOGGING_CATEGORY(lcBackendError, "zp.backend_error")

BackendError::BackendError(const std::exception_ptr &error, Container &container,
                           std::function<void()> onRetry, QWidget *parent)
    : BackendError(
          error, std::move(onRetry),
          [&container] {
              // Fire and forget: logout() ends the session whatever the server says.
              startDetached(container.read(authProvider.notifier()).logout(), lcBackendError(),
                            "signing out");
          },
          parent)
{}

BackendError::BackendError(const std::exception_ptr &error, std::function<void()> onRetry,
                           std::function<void()> onSignOut, QWidget *parent)
    : QWidget(parent)
{
    const LoadFailureText failure = describeLoadFailure(error);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *box = new QWidget(this);
    box->setMaximumWidth(560);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new IconGlyph(QStringLiteral("cloud_off"), Palette::amber, 48, box), 0,
                   Qt::AlignHCenter);
    auto *title = styledText(failure.title, TextStyles::title(), box);
    // The text is centred inside the label, not the label in its column, so the label gets the
    // full column width to wrap in.
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title->setObjectName(QStringLiteral("backend-error-title"));
    col->addWidget(title);
    auto *text = styledText(failure.text, TextStyles::mutedBody(), box);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setObjectName(QStringLiteral("backend-error-text"));
    col->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto *signOut = new AppButton(QStringLiteral("Sign out"), box);
    signOut->setObjectName(QStringLiteral("backend-error-sign-out"));
    signOut->setVariant(AppButtonVariant::outline);
    signOut->setOnPressed(std::move(onSignOut));
    auto *retry = new AppButton(QStringLiteral("Retry"), box);
    retry->setObjectName(QStringLiteral("backend-error-retry"));
    retry->setIconName(QStringLiteral("refresh"));
    retry->setOnPressed(std::move(onRetry));
    buttons->addWidget(signOut);
    buttons->addWidget(retry);
    buttons->addStretch(1);
    col->addSpacing(8);
    col->addLayout(buttons);
    // Centred by stretches, not by alignment: an aligned box keeps its size hint's height, which
    // clips a message that wraps to more lines than the hint's width gives.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The weights 1, 100 and 1 give the box nearly all the width until its maximum of 560 stops
    // it. With 408 to share it gets about 400; with 1020 it stops at 560 and about 230 is left on
    // each side.
    centred->addWidget(box, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
}

} // namespace zp
