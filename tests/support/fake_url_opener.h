#pragma once

#include "core/platform.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <optional>

namespace zp {

namespace test {

namespace detail {
[[nodiscard]] inline QCoro::Task<void> openedAtOnce()
{
    co_return;
}
[[nodiscard]] inline QCoro::Task<void> notOpened(QString message)
{
    throw OpenError(message);
    co_return;
}
} // namespace detail

// A link opener for screen tests: hands each address to `record` and opens nothing; with
// `failWith`, every open ends as a link that did not open, with that message.
[[nodiscard]] inline UrlOpener recordingUrlOpener(std::function<void(const QUrl &)> record,
                                                  std::optional<QString> failWith = std::nullopt)
{
    return [record = std::move(record), failWith](const QUrl &url) {
        if (record)
            record(url);
        return failWith ? detail::notOpened(*failWith) : detail::openedAtOnce();
    };
}

} // namespace test

} // namespace zp
