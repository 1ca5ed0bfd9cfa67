#pragma once

#include <QLocale>
#include <QString>

#include <functional>

// Where the reporter finds the stack walker and the build's symbols, and the texts of its window. Pure: the
// file tests come in as functions.
namespace crash {

struct Tools {
    QString walker; // minidump_stackwalk; empty when there is none
    QString symbols; // the symbol store (symbols/<module>/<id>/<module>.sym); empty when there is none
};

// For a reporter in reporterFolder: the tools beside it (a build or portable folder, or the package's
// PREFIX/lib/tessavine where the reporter is installed), else in PREFIX/lib/tessavine when the reporter runs
// from PREFIX/bin.
Tools findTools(const QString& reporterFolder, const std::function<bool(const QString&)>& isExecutable,
    const std::function<bool(const QString&)>& isFolder);

enum class ReporterText { Stopped, WhereReportIs, OpenFolder, Close };

// The window's texts in the system's language: English or French where it asks for them, the client's Chinese
// otherwise (as the tray). WhereReportIs takes the report's path as %1 and the dump's as %2.
QString reporterText(ReporterText id, const QLocale& locale = QLocale::system());

} // namespace crash
