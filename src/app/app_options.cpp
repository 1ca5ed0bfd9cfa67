#include "app/app_options.h"

AppOptions parseAppOptions(const QStringList& arguments)
{
    AppOptions options;
    const auto valueOption = [&](int& i, const QString& name, QString* target) {
        const QString& arg = arguments.at(i);
        if (arg.startsWith(name + QLatin1Char('='))) {
            *target = arg.mid(name.size() + 1);
            return true;
        }
        if (arg != name)
            return false;
        if (i + 1 < arguments.size())
            *target = arguments.at(++i);
        else
            options.errors.append(name + QStringLiteral(" needs a value"));
        return true;
    };
    // Argument 0 counts for "-autostart" too: the check runs over every argument.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String("-autostart"))
            options.autostart = true;
        if (i == 0)
            continue;
        if (arg == QLatin1String("--headless"))
            options.headless = true;
        else if (arg == QLatin1String("--mouse-cursor-change-disabled"))
            options.mouseCursorChangeDisabled = true;
        else if (arg.startsWith(QLatin1String("--url=")))
            options.url = arg.mid(6);
        else if (valueOption(i, QStringLiteral("--app-dir"), &options.appDir))
            continue;
        else if (valueOption(i, QStringLiteral("--lab"), &options.lab))
            continue;
        else if (valueOption(i, QStringLiteral("--input"), &options.input))
            continue;
        else if (valueOption(i, QStringLiteral("--input-source"), &options.inputSource))
            continue;
        else if (valueOption(i, QStringLiteral("--input-log"), &options.inputLog))
            continue;
        else
            valueOption(i, QStringLiteral("--device-library"), &options.deviceLibrary);
    }
    static const QStringList inputs { QStringLiteral("auto"), QStringLiteral("x11"), QStringLiteral("evdev"),
        QStringLiteral("none") };
    if (!inputs.contains(options.input))
        options.errors.append(QStringLiteral("--input must be auto, x11, evdev or none"));
    if (!options.inputSource.isEmpty() && !options.inputSource.startsWith(QLatin1String("script:")))
        options.errors.append(QStringLiteral("--input-source must be script:FILE"));
    return options;
}
