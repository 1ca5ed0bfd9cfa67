// tessavine-crash-reporter DUMP: reads a crash dump of the client, writes a
// short text report beside it and tells the user where both are. It never
// sends anything anywhere.
#include "app/crash/reporter_tools.h"
#include "app/crash/stackwalk_report.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>

namespace {

// Upper bound on the stack walker's run, in milliseconds; past it the walker is killed and the
// report is written with a note instead of frames.
constexpr int kWalkTimeoutMs = 60000;

// Runs the stack walker in machine-readable mode and returns its standard output. On a missing
// walker or a run past the limit it sets *error and returns an empty string, which parseStackwalk
// turns into a summary that is not valid, so a report is still written.
QString walk(const QString& dump, QString* error)
{
    // The real file tests go in here, and the search starts from the reporter's own folder.
    const crash::Tools tools = crash::findTools(
        QCoreApplication::applicationDirPath(), [](const QString& path) { return QFileInfo(path).isExecutable(); },
        [](const QString& path) { return QFileInfo(path).isDir(); });
    if (tools.walker.isEmpty()) {
        *error = QStringLiteral("no stack walker beside ") + QCoreApplication::applicationDirPath();
        return {};
    }
    QStringList arguments { QStringLiteral("-m"), dump };
    // Symbols made by the build, when shipped: function names and lines.
    if (!tools.symbols.isEmpty())
        arguments << tools.symbols;
    const QString walker = tools.walker;
    QProcess process;
    // Standard error stays on its own channel and is never read, so only the walker's standard
    // output reaches the parser.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(walker, arguments);
    // After a kill the second wait reaps the child before the error is returned.
    if (!process.waitForFinished(kWalkTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("the stack walker did not finish");
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report sits beside the dump: /x/abc.dmp gives /x/abc.txt, and a name without .dmp only gains
// the suffix, so crash gives crash.txt.
QString reportPath(const QString& dump)
{
    QString base = dump;
    if (base.endsWith(QLatin1String(".dmp")))
        base.chop(4);
    return base + QStringLiteral(".txt");
}

} // namespace

int main(int argc, char** argv)
{
    // Without a screen there is no window to show: the report is still written.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Exactly one argument, the dump, is accepted; anything else exits with 2.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tessavine-crash-reporter DUMP\n");
        return 2;
    }
    const QString dump = QFileInfo(args.at(1)).absoluteFilePath();
    if (!QFileInfo(dump).isFile()) {
        std::fprintf(stderr, "tessavine-crash-reporter: no dump at %s\n", qPrintable(dump));
        return 1;
    }

    QString error;
    // A failed walk still gives a report, with the error appended below it as a note.
    const crash::Summary summary = crash::parseStackwalk(walk(dump, &error));
    const QString versions
        = QStringLiteral("tessavine %1, Qt %2").arg(QStringLiteral(TESSAVINE_VERSION), QString::fromLatin1(qVersion()));
    QString text = crash::formatReport(summary, dump, versions);
    if (!error.isEmpty())
        text += QStringLiteral("Note: %1\n").arg(error);
    const QString report = reportPath(dump);
    // QSaveFile replaces the report only on commit, so a half-written report never appears under
    // that name.
    QSaveFile file(report);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "tessavine-crash-reporter: cannot write %s\n", qPrintable(report));
        return 1;
    }
    // The report's path goes to standard output for whoever started the reporter.
    std::printf("%s\n", qPrintable(report));
    std::fflush(stdout);

    // With no window to show (the offscreen platform set above, or minimal), the reporter ends
    // here with the report already written.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return 0;
    using crash::ReporterText;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("tessavine"), crash::reporterText(ReporterText::Stopped));
    box.setInformativeText(crash::reporterText(ReporterText::WhereReportIs).arg(report, dump));
    QPushButton* open = box.addButton(crash::reporterText(ReporterText::OpenFolder), QMessageBox::ActionRole);
    box.setEscapeButton(box.addButton(crash::reporterText(ReporterText::Close), QMessageBox::RejectRole));
    box.exec();
    // The folder opened is the dump's, which also holds the report, since reportPath keeps the
    // folder.
    if (box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(dump).absolutePath()));
    return 0;
}
