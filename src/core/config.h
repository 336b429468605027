#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace zp {

// The product's name, wherever the program names itself.
inline constexpr QLatin1StringView kAppTitle{"Zorim Pelvar Skill Test & Interview"};

// The one compiled-in configuration; it never changes during a run.
struct AppConfig {
    // The platform the backend knows this client as. Linux builds send the same value: the
    // backend knows no other, and the wire formats (headers, sign-in, update text) all carry it.
    static constexpr const char kPlatform[] = "windows";

    QString appVersion;
    QString baseUrl; // the backend origin: scheme, host, optional port, no path
    QString ffmpegPath;
    int recordingFrameRate = 3;

    // The configuration of this build (core/build_settings.h).
    [[nodiscard]] static AppConfig fromBuild();
    [[nodiscard]] static QString platform() { return QString::fromLatin1(kPlatform); }

    // Live-session addresses: "wss" on an https origin, else "ws"; the query holds "post_id"
    // (only when given) and then "language" (an interview language code, "ne" or "en").
    [[nodiscard]] QUrl interviewUriFor(const QString &languageCode,
                                       std::optional<qint64> postId = std::nullopt) const;
    [[nodiscard]] QUrl discussionUriFor(const QString &languageCode,
                                        std::optional<qint64> postId = std::nullopt) const;
    [[nodiscard]] QUrl adminPanelUri() const;
    [[nodiscard]] QUrl downloadPageUri() const;

private:
    [[nodiscard]] QUrl withPath(const QString &path) const;
    [[nodiscard]] QUrl liveUri(const QString &path, const QString &languageCode,
                               std::optional<qint64> postId) const;
};

} // namespace zp
