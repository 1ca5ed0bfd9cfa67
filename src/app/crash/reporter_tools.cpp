/*
 * Finds the stack walker and the symbol store for the reporter, and picks its window's texts by
 * language. findTools looks in the reporter's own folder first and, when that folder is named bin,
 * in the sibling lib/tessavine after it. Each tool comes from the first place where its check
 * passes, so a build or portable folder wins over an installed one.
 */
#include "app/crash/reporter_tools.h"

#include "window/shell/language_choice.h"

#include <QDir>

namespace crash {

Tools findTools(const QString& reporterFolder, const std::function<bool(const QString&)>& isExecutable,
    const std::function<bool(const QString&)>& isFolder)
{
    const QString folder = QDir::cleanPath(reporterFolder);
    QStringList places { folder };
    // For example, /usr/bin gives /usr/lib/tessavine as the second place to look, while
    // /opt/tessavine gives no second place.
    if (QDir(folder).dirName() == QLatin1String("bin"))
        places.append(QDir::cleanPath(folder + QStringLiteral("/../lib/tessavine")));
    Tools tools;
    for (const QString& place : places) {
        const QString walker = place + QStringLiteral("/minidump_stackwalk");
        if (tools.walker.isEmpty() && isExecutable(walker))
            tools.walker = walker;
        const QString symbols = place + QStringLiteral("/symbols");
        if (tools.symbols.isEmpty() && isFolder(symbols))
            tools.symbols = symbols;
    }
    return tools;
}

QString reporterText(ReporterText id, const QLocale& locale)
{
    // Rows follow the order of ReporterText, because the id is used as the index (Stopped 0
    // through Close 3); each row holds Chinese, English and French in that order.
    static const shell::Translations rows[] = {
        { u"tessavine 因出错而停止。", u"tessavine stopped because of an error.",
            u"tessavine s'est arrêté à cause d'une erreur." },
        { u"崩溃报告已写入\n%1\n\n崩溃转储文件在它旁边：\n%2\n\n没有向任何地方发送任何内容。",
            u"A crash report was written to\n%1\n\nThe crash dump is beside it:\n%2\n\nNothing was sent anywhere.",
            u"Un rapport de plantage a été écrit dans\n%1\n\nLe fichier de vidage est à côté :\n%2\n\n"
            u"Rien n'a été envoyé nulle part." },
        { u"打开文件夹", u"Open folder", u"Ouvrir le dossier" },
        { u"关闭", u"Close", u"Fermer" },
    };
    return shell::inLanguageOf(rows[int(id)], locale);
}

} // namespace crash
