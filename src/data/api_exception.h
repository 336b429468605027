#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace zp {

// Every transport or HTTP failure of the backend client, with a message fit to show as it is.
class ApiException final : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          bool offline = false, std::optional<QString> code = std::nullopt);

    [[nodiscard]] const QString &message() const { return m_message; }
    // The HTTP status of the answer; none when no answer came.
    [[nodiscard]] std::optional<int> statusCode() const { return m_statusCode; }
    // True only when the computer looks offline.
    [[nodiscard]] bool offline() const { return m_offline; }
    // The server's error code ("detail"."code").
    [[nodiscard]] const std::optional<QString> &code() const { return m_code; }
    // The candidate has no plan that covers what was asked.
    [[nodiscard]] bool notSubscribed() const { return m_code == QStringLiteral("not_subscribed"); }

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    bool m_offline;
    std::optional<QString> m_code;
    QByteArray m_what;
};

} // namespace zp
