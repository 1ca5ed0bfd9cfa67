/*
 * Checks the client's own files: that the application folder can be written, that the page pack
 * exists and loads, and that the window program is an executable file. Each failure is a Problem
 * whose text says what to do.
 */
#include "doctor/doctor_files.h"

#include "browser/themepack/theme_pack.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

Diagnosis appFolder(const QString& folder)
{
    Diagnosis d { QStringLiteral("application folder"), Diagnosis::Status::Ok, QString() };
    // Writing is the only sure test: permissions say nothing of a read-only mount, and nothing to root.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tessavine-doctor-XXXXXX")));
    // mkpath runs first, so a folder that does not exist yet but can be created passes.
    // QTemporaryFile removes the probe file when it goes out of scope, so nothing is left behind.
    if (QDir().mkpath(folder) && probe.open()) {
        d.text = folder + QStringLiteral(" can be written");
        return d;
    }
    d.status = Diagnosis::Status::Problem;
    d.text = folder
        + QStringLiteral(" cannot be written: settings, profiles and page files would not be kept; give this user "
                         "write access to it, or choose another folder with --app-dir");
    return d;
}

Diagnosis pages(const QString& pagePack)
{
    Diagnosis d { QStringLiteral("pages"), Diagnosis::Status::Ok, pagePack + QStringLiteral(" holds the pages") };
    // Existence is checked before loading, so a missing file and one that is not a page pack get
    // different texts.
    if (!QFileInfo(pagePack).isFile()) {
        d.status = Diagnosis::Status::Problem;
        d.text = pagePack
            + QStringLiteral(" is missing: the window would show no page; reinstall tessavine, or build it again");
        return d;
    }
    ThemePack pack;
    // The pack is loaded only to see whether it reads as one, and it is discarded when the
    // function returns.
    if (!pack.load(pagePack)) {
        d.status = Diagnosis::Status::Problem;
        d.text = pagePack
            + QStringLiteral(" is not a page pack: the window would show no page; reinstall tessavine, or build it "
                             "again");
    }
    return d;
}

} // namespace

QVector<Diagnosis> diagnoseFiles(const QString& appFolder_, const QString& pagePack)
{
    return { appFolder(appFolder_), pages(pagePack) };
}

Diagnosis diagnoseWindowProgram(const QString& program)
{
    const QFileInfo info(program);
    // Both conditions must hold, so a directory or a file without execute permission fails.
    if (info.isFile() && info.isExecutable())
        return { QStringLiteral("window"), Diagnosis::Status::Ok, program + QStringLiteral(" shows the pages") };
    // exists() separates a path that is there but cannot be run, such as a directory, from one
    // that is missing.
    return { QStringLiteral("window"), Diagnosis::Status::Problem,
        program
            + (info.exists() ? QStringLiteral(" cannot be run") : QStringLiteral(" is missing"))
            + QStringLiteral(": the client would run with no window to show its pages; reinstall tessavine, or build "
                             "it again") };
}
