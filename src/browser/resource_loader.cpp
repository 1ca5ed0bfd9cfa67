#include "browser/resource_loader.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace browser {

namespace {

// A built-in override script: its bytes up to the first NUL; absent reads as empty.
QByteArray builtinScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

} // namespace

ResourceLoader::ResourceLoader(std::shared_ptr<const ThemePack> pack)
    : m_pack(std::move(pack))
    , m_appScript(builtinScript(QStringLiteral(":/drive/app")))
    , m_accountScript(builtinScript(QStringLiteral(":/drive/app2")))
{
}

QString ResourceLoader::keyFor(const QString& url)
{
    static const QRegularExpression query(QStringLiteral("\\?.*"));
    QString key = url.mid(kPageUrlPrefixLength);
    key.remove(query);
    return key;
}

std::optional<PageResource> ResourceLoader::load(const QString& url) const
{
    const QByteArray javascript = QByteArrayLiteral("application/javascript");
    if (url.contains(QLatin1String("landing/web/app.js")))
        return PageResource { m_appScript, javascript };
    if (url.contains(QLatin1String("account/create/app.js")))
        return PageResource { m_accountScript, javascript };
    if (!url.contains(QLatin1String("local")) || url.contains(QLatin1String("localStorage")))
        return std::nullopt;

    QString key = keyFor(url);
    const auto fromPack = [this](const QString& k) { return m_pack ? m_pack->lookup(k) : QByteArray(); };

    const QString tail = url.right(4);
    if (tail == QLatin1String(".png") || tail == QLatin1String(".gif")) {
        key = QUrl::fromPercentEncoding(key.toUtf8());
        const QByteArray bytes = fromPack(key);
        if (bytes.isEmpty())
            return std::nullopt;
        qDebug("%s", qUtf8Printable(key));
        return PageResource { bytes, QByteArrayLiteral("image/png") };
    }

    const QByteArray bytes = fromPack(key);
    if (bytes.isEmpty())
        return std::nullopt;
    if (!url.contains(QLatin1String(".js")) && !url.contains(QLatin1String(".css")))
        return PageResource { bytes, QByteArrayLiteral("text/html") };
    // The decision looks at the key, not at the theme folder it would sit in,
    // so a folder name with ".js" in it cannot turn style sheets into scripts.
    return PageResource { bytes, key.contains(QLatin1String(".js")) ? javascript : QByteArrayLiteral("text/css") };
}

} // namespace browser
