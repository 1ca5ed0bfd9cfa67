#pragma once

#include "browser/themepack/theme_pack.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace browser {

// Where our own pages live. The prefix is exactly 33 characters long, which the
// key cut below relies on.
inline QString pageHost()
{
    return QStringLiteral("app.tessavine.local");
}
inline QString pageUrlPrefix()
{
    return QStringLiteral("http://app.tessavine.local/local/");
}
constexpr int kPageUrlPrefixLength = 33;

// One answer from memory: the body and its MIME type.
struct PageResource {
    QByteArray body;
    QByteArray mimeType;
};

// Decides which page requests are answered from the theme pack (or the
// built-in override scripts) and which are left to the network. Holds only
// immutable data after construction, so one loader serves every thread.
class ResourceLoader {
public:
    // pack may be null or empty: then every page request goes to the network.
    explicit ResourceLoader(std::shared_ptr<const ThemePack> pack);

    // The answer for a request URL (text, query included), or nothing for "network".
    std::optional<PageResource> load(const QString& url) const;

    // The pack key of a page URL: the part after the 33-character prefix, without its query.
    static QString keyFor(const QString& url);

    const ThemePack* pack() const { return m_pack.get(); }

private:
    std::shared_ptr<const ThemePack> m_pack;
    QByteArray m_appScript;
    QByteArray m_accountScript;
};

} // namespace browser
