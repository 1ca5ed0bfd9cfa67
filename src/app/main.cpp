// Entry point. The application core is not built yet: this start-up checks
// the parts that exist (the theme pack next to the executable) and says so.
#include "browser/themepack/theme_pack.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString packPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("theme.pak"));
    ThemePack pack;
    if (!pack.load(packPath)) {
        std::fprintf(stderr, "tessavine: no valid theme pack at %s\n", qPrintable(packPath));
        return 1;
    }
    std::printf("tessavine: the application core is not built yet; theme pack %s holds %d files\n",
        qPrintable(packPath), pack.keys().size());
    return 0;
}
