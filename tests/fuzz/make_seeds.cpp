// Writes the seed corpus of the fuzz targets with our own writers:
// make_seeds OUT_DIR creates OUT_DIR/{pack,package_body,package}/.
#include "browser/themepack/theme_pack_writer.h"
#include "window/package/package_format.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    const QVector<ThemePackFile> files { { QStringLiteral("theme/tessavine/client.html"), "<html>x</html>" },
        { QStringLiteral("theme/a.js"), "var a = 1;" }, { QStringLiteral("theme/empty"), QByteArray() } };
    for (quint8 direction : { 0, 1 }) {
        const auto pack = writeThemePack(files, { direction, quint8(7 + direction) });
        ok = ok && pack && write(out.filePath(QStringLiteral("pack/seed%1.pak").arg(direction)), *pack);
    }
    const package::Body bodies[] = {
        { QStringLiteral("title"), { { QStringLiteral("top/a.xml"), "<a/>" } } },
        { QString(), { { QStringLiteral("x/y/z.bin"), QByteArray(300, '\x7f') }, { QStringLiteral("b"), "" } } },
    };
    int n = 0;
    for (const package::Body& body : bodies) {
        const QByteArray serialized = package::serializeBody(body);
        const auto file = package::packBody(serialized, 1);
        ok = ok && file && write(out.filePath(QStringLiteral("package_body/seed%1").arg(n)), serialized)
            && write(out.filePath(QStringLiteral("package/seed%1.dat").arg(n)), *file);
        ++n;
    }
    if (!ok)
        std::fprintf(stderr, "make_seeds: cannot write the corpus\n");
    return ok ? 0 : 1;
}
