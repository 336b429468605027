/*
 * Wraps the two handed-in calls as a secret protector: both directions go through one helper that
 * converts the buffers, turns failure into none and wipes its own temporary copies.
 */
#include "services/dpapi.h"

#include <sodium.h>

#include <utility>

namespace zp {

namespace {

std::optional<QByteArray> run(const DpapiCall &call, const QByteArray &input)
{
    std::vector<std::uint8_t> in(input.cbegin(), input.cend());
    std::optional<std::vector<std::uint8_t>> out;
    try {
        out = call(in);
    } catch (...) {
        // A call that throws, as an empty std::function does, ends as none like a reported
        // failure, so the wipe below still runs.
        out.reset();
    }
    sodium_memzero(in.data(), in.size());
    if (!out) {
        return {};
    }
    QByteArray result(reinterpret_cast<const char *>(out->data()),
                      static_cast<qsizetype>(out->size()));
    sodium_memzero(out->data(), out->size());
    return result;
}

} // namespace

WindowsDpapi::WindowsDpapi(DpapiCall protect, DpapiCall unprotect)
    : m_protect(std::move(protect)), m_unprotect(std::move(unprotect))
{}

std::optional<QByteArray> WindowsDpapi::protect(const QByteArray &plain)
{
    return run(m_protect, plain);
}

std::optional<QByteArray> WindowsDpapi::unprotect(const QByteArray &sealed)
{
    return run(m_unprotect, sealed);
}

} // namespace zp
