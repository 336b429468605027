/*
 * Stores the failure's parts once and keeps a UTF-8 copy of the message, so the pointer from
 * what() lasts as long as the exception.
 */
#include "data/api_exception.h"

namespace zp {

// m_what is made from m_message, not from the moved-from argument, so m_message must stay declared
// before it.
ApiException::ApiException(QString message, std::optional<int> statusCode, bool offline,
                           std::optional<QString> code)
    : m_message(std::move(message)), m_statusCode(statusCode), m_offline(offline),
      m_code(std::move(code)), m_what(m_message.toUtf8())
{}

} // namespace zp
