// mkpak OUT.pak DIR [--shift N] [--direction D]: packs every file below DIR into a theme pack.
#include "browser/themepack/theme_pack_writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Prints the message on stderr after "mkpak: " and returns 1, so every error path in main can end
// with return fail(...).
int fail(const QString& message)
{
    std::fprintf(stderr, "mkpak: %s\n", qPrintable(message));
    return 1;
}

// toUInt gets base 0, so decimal, hex with "0x" and octal with a leading "0" are all accepted. For
// example, "0x5A" gives 90, while "256" or "abc" give nullopt.
std::optional<quint8> parseByte(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 0);
    if (!ok || value > 255)
        return std::nullopt;
    return quint8(value);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mkpak"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Packs the files below DIR into the theme pack OUT.pak."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUT.pak"), QStringLiteral("pack to write"));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("folder to pack"));
    const QCommandLineOption shiftOption(QStringLiteral("shift"), QStringLiteral("byte shift, 0-255 (default 90)"),
        QStringLiteral("N"), QStringLiteral("90"));
    const QCommandLineOption directionOption(QStringLiteral("direction"),
        QStringLiteral("0: the reader adds the shift, 1: it subtracts it (default 1)"), QStringLiteral("D"),
        QStringLiteral("1"));
    parser.addOption(shiftOption);
    parser.addOption(directionOption);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return fail(QStringLiteral("usage: mkpak OUT.pak DIR [--shift N] [--direction D]"));
    const auto shift = parseByte(parser.value(shiftOption));
    if (!shift)
        return fail(QStringLiteral("--shift wants a number from 0 to 255, not \"%1\"").arg(parser.value(shiftOption)));
    const auto direction = parseByte(parser.value(directionOption));
    // The direction goes through the same byte parser and then only 0 or 1 passes, so "2" is
    // refused here.
    if (!direction || *direction > 1)
        return fail(QStringLiteral("--direction wants 0 or 1, not \"%1\"").arg(parser.value(directionOption)));
    const QString outPath = args[0];
    // The name is taken without its folders. A name of four characters or fewer, such as ".pak",
    // leaves no base in front of a four-character ending and is refused.
    const QString packName = QFileInfo(outPath).fileName();
    if (packName.size() <= 4)
        return fail(QStringLiteral("the pack's file name needs a base and a four-character ending, like theme.pak"));

    QString error;
    // Gathering the files can fail; its own message comes back in error and is printed as it is.
    const auto files = collectThemePackFiles(args[1], packName, &error);
    if (!files)
        return fail(error);
    // The pair is given as direction first, then shift.
    const auto pack = writeThemePack(*files, { *direction, *shift }, &error);
    if (!pack)
        return fail(error);

    // QSaveFile writes to a temporary file and replaces outPath only on commit, so a failed or
    // short write leaves any earlier file at that path as it was.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(*pack) != pack->size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
    return 0;
}
