#pragma once

#include <QColor>
#include <QString>

#include <array>

namespace zp {

// The four services, in this order, with the wording, icon and colour every screen uses for them.
enum class ServiceKind { Typing, Practical, Discussion, Interview };

inline constexpr std::array<ServiceKind, 4> kServiceKinds{
    ServiceKind::Typing, ServiceKind::Practical, ServiceKind::Discussion, ServiceKind::Interview};

struct ServiceKindInfo {
    QString title;
    QString label; // short name
    QString description;
    // A Material icon name that the theme maps to a glyph, and its code point in the
    // Material Icons font (fonts-material-design-icons-iconfont).
    QString icon;
    char16_t iconCodepoint = 0;
    QRgb color = 0;               // opaque ARGB
    std::array<QString, 3> steps; // how to start, in order
};

[[nodiscard]] const ServiceKindInfo &serviceInfo(ServiceKind kind);

// "typing", "practical", "discussion", "interview": used in view keys ("service-typing").
[[nodiscard]] QString serviceKindName(ServiceKind kind);
// "ServiceKind.typing" and so on, for logs and keys.
[[nodiscard]] QString serviceKindText(ServiceKind kind);

[[nodiscard]] inline QString serviceTitle(ServiceKind kind)
{
    return serviceInfo(kind).title;
}
[[nodiscard]] inline QString serviceLabel(ServiceKind kind)
{
    return serviceInfo(kind).label;
}
[[nodiscard]] inline QString serviceDescription(ServiceKind kind)
{
    return serviceInfo(kind).description;
}
[[nodiscard]] inline QColor serviceColor(ServiceKind kind)
{
    return QColor::fromRgba(serviceInfo(kind).color);
}

} // namespace zp
