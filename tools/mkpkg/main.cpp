// mkpkg OUT DIR [--title TEXT] [--preset N]: writes every file below DIR into a package.
#include "window/package/package_format.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace {

// Prints the message on stderr after "mkpkg: " and returns 1, so each error path in main ends with
// return fail(...).
int fail(const QString& message)
{
    std::fprintf(stderr, "mkpkg: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mkpkg"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the files below DIR into the package OUT; entry paths are relative to DIR, with \"/\" separators."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("package to write"));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("folder to pack"));
    const QCommandLineOption titleOption(
        QStringLiteral("title"), QStringLiteral("title stored in the package"), QStringLiteral("TEXT"));
    const QCommandLineOption presetOption(QStringLiteral("preset"), QStringLiteral("compression preset 0-9 (default 6)"),
        QStringLiteral("N"), QStringLiteral("6"));
    parser.addOption(titleOption);
    parser.addOption(presetOption);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return fail(QStringLiteral("usage: mkpkg OUT DIR [--title TEXT] [--preset N]"));
    bool ok = false;
    // The preset is read as decimal only; the default text "6" applies when --preset is absent.
    const uint preset = parser.value(presetOption).toUInt(&ok);
    if (!ok || preset > 9)
        return fail(QStringLiteral("--preset wants a number from 0 to 9, not \"%1\"").arg(parser.value(presetOption)));

    const QFileInfo root(args[1]);
    if (!root.isDir())
        return fail(QStringLiteral("not a folder: %1").arg(args[1]));
    // The root is made absolute so that relativeFilePath below yields paths relative to DIR,
    // whatever form DIR was given in.
    const QDir rootDir(root.absoluteFilePath());
    package::Body body;
    body.title = parser.value(titleOption);
    // Hidden files are included and subfolders are walked, but only files become entries, so an
    // empty subfolder leaves no trace in the package.
    QDirIterator it(rootDir.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        // Each file is read whole into memory; the entry path uses "/" separators, so DIR/a/b.txt
        // is stored as "a/b.txt".
        body.entries.append({ rootDir.relativeFilePath(path), file.readAll() });
    }
    if (body.entries.isEmpty())
        return fail(QStringLiteral("%1 holds no files; a package needs at least one").arg(args[1]));
    // Sorting by path gives the same entry order for the same tree, whatever order the iterator
    // visited the files in.
    std::sort(body.entries.begin(), body.entries.end(),
        [](const package::Entry& a, const package::Entry& b) { return a.path < b.path; });

    const QByteArray serialized = package::serializeBody(body);
    // The serialized body must fit in 32 bits; a body of 0x100000000 bytes or more is refused
    // before compression.
    if (quint64(serialized.size()) > 0xFFFFFFFFull)
        return fail(QStringLiteral("the files are too large for one package"));
    // preset is already checked to be 0 to 9; an empty optional means compression did not succeed.
    const auto file = package::packBody(serialized, preset);
    if (!file)
        return fail(QStringLiteral("compression failed"));
    // QSaveFile replaces OUT only when commit succeeds, so a failed or short write never leaves a
    // partial package at that path.
    QSaveFile out(args[0]);
    if (!out.open(QIODevice::WriteOnly) || out.write(*file) != file->size() || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(args[0], out.errorString()));
    return 0;
}
