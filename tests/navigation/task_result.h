#pragma once

#include <QCoroTask>
#include <QVariant>

#include <memory>
#include <optional>

// Awaits a host's task in the background and keeps what it gave, for tests to inspect.
using Outcome = std::shared_ptr<std::optional<QVariant>>;

inline QCoro::Task<> collect(QCoro::Task<QVariant> task, Outcome out)
{
    *out = co_await std::move(task);
}

inline Outcome track(QCoro::Task<QVariant> task)
{
    auto out = std::make_shared<std::optional<QVariant>>();
    collect(std::move(task), out);
    return out;
}
