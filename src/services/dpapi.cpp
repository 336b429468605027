#include <QtGlobal>

#ifdef Q_OS_WIN

#include "data/windows_dpapi.h"

#include "platform/win32/windows_dpapi.h"

#include <sodium.h>

namespace {

std::optional<QByteArray> run(const DpapiCall &call, const QByteArray &input)
{
    std::vector<std::uint8_t> in(input.cbegin(), input.cend());
    std::optional<std::vector<std::uint8_t>> out;
    try {
        out = call(in);
    } catch (...) {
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

std::unique_ptr<SecretProtector> makeWindowsDpapi()
{
    // CryptProtectData, CryptUnprotectData and LocalFree are bound at run time.
    std::optional<zp::win32::WindowsDpapi> bound = zp::win32::WindowsDpapi::bind();
    if (!bound) {
        return std::make_unique<NoProtector>();
    }
    auto dpapi = std::make_shared<const zp::win32::WindowsDpapi>(*bound);
    return std::make_unique<WindowsDpapi>(
        [dpapi](const std::vector<std::uint8_t> &in) { return dpapi->protect(in); },
        [dpapi](const std::vector<std::uint8_t> &in) { return dpapi->unprotect(in); });
}

#endif
