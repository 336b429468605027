#pragma once

#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zp {

enum class AsyncStatus { loading, data, error };

// The value of a future provider: loading, data or error. A reload and an error keep the data
// that was there before, so screens can go on showing it (isReloading() tells a refetch apart
// from a first load).
template <class T> class AsyncValue {
public:
    AsyncValue() = default; // loading, nothing before

    [[nodiscard]] static AsyncValue loading() { return {}; }
    [[nodiscard]] static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_status = AsyncStatus::data;
        v.m_value.emplace(std::move(value));
        return v;
    }
    // An empty message takes the exception's what().
    [[nodiscard]] static AsyncValue error(std::exception_ptr error, QString message = {})
    {
        return AsyncValue().failed(std::move(error), std::move(message));
    }

    // Loading again; the data (if any) stays.
    [[nodiscard]] AsyncValue reloading() const
    {
        AsyncValue v;
        v.m_value = m_value;
        return v;
    }
    // An error; the data (if any) stays.
    [[nodiscard]] AsyncValue failed(std::exception_ptr error, QString message = {}) const
    {
        AsyncValue v;
        v.m_status = AsyncStatus::error;
        v.m_value = m_value;
        v.m_message = message.isEmpty() ? messageOf(error) : std::move(message);
        v.m_error = std::move(error);
        return v;
    }

    [[nodiscard]] AsyncStatus status() const { return m_status; }
    [[nodiscard]] bool isLoading() const { return m_status == AsyncStatus::loading; }
    // Loading while earlier data is still shown.
    [[nodiscard]] bool isReloading() const { return isLoading() && m_value.has_value(); }
    [[nodiscard]] bool hasError() const { return m_status == AsyncStatus::error; }
    // Data of this or an earlier state (kept across reloads and errors).
    [[nodiscard]] bool hasValue() const { return m_value.has_value(); }

    // Throws std::logic_error when there is no data.
    [[nodiscard]] const T &value() const
    {
        if (!m_value)
            throw std::logic_error("AsyncValue has no data");
        return *m_value;
    }
    [[nodiscard]] const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }

    // Set only in the error state. Rethrow it to tell exception types apart.
    [[nodiscard]] std::exception_ptr error() const { return m_error; }
    [[nodiscard]] const QString &errorMessage() const { return m_message; }

    friend bool operator==(const AsyncValue &a,
                           const AsyncValue &b) requires std::equality_comparable<T>
    {
        return a.m_status == b.m_status && a.m_value == b.m_value && a.m_error == b.m_error &&
               a.m_message == b.m_message;
    }

private:
    static QString messageOf(const std::exception_ptr &error)
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("Unknown error");
        }
    }

    AsyncStatus m_status = AsyncStatus::loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_message;
};

} // namespace zp
