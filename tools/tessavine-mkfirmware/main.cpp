// Writes a firmware image file for the device lab: reproducible sample data,
// its CRC-32 as the check value, or a deliberately broken image for tests.
#include "firmware_writer.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Prints the usage line on stderr and returns 1; every argument error ends here.
int usage()
{
    std::fprintf(stderr,
        "usage: tessavine-mkfirmware OUT [--length N] [--seed S] [--check HEX] [--magic HEX] [--declared-length N]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // OUT must come first and must not start with "--".
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage();
    int length = 40000;
    std::uint32_t seed = 1;
    std::optional<std::uint32_t> check;
    std::optional<std::uint64_t> declared;
    std::uint32_t magic = 0x1016;
    // Options are read in name and value pairs starting after OUT. A name with no value after it
    // is a usage error.
    for (int i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        bool ok = false;
        const QString& name = args.at(i);
        const QString& value = args.at(i + 1);
        // A name that matches no option leaves ok false, so it also ends in usage.
        if (name == QLatin1String("--length"))
            length = value.toInt(&ok);
        else if (name == QLatin1String("--seed"))
            seed = value.toUInt(&ok);
        else if (name == QLatin1String("--check"))
            check = value.toUInt(&ok, 16);
        else if (name == QLatin1String("--magic"))
            magic = value.toUInt(&ok, 16);
        else if (name == QLatin1String("--declared-length"))
            declared = value.toULongLong(&ok);
        // The length range is checked after every pair, so a negative length or one above 66936 is
        // refused even when it parsed.
        if (!ok || length < 0 || length > 66936)
            return usage();
    }
    QSaveFile out(args.first());
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "tessavine-mkfirmware: cannot write %s\n", qPrintable(args.first()));
        return 1;
    }
    out.write(makeFirmwareImage(sampleFirmwareData(length, seed), check, magic, declared));
    // The image replaces OUT only if commit succeeds; otherwise the exit status is 1.
    return out.commit() ? 0 : 1;
}
