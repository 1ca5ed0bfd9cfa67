#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

// Where the client and its tools find and keep their files, chosen once at start-up.
//
// A portable folder (a build's bin/ or an unpacked copy) holds everything: the read-only
// data beside the executable, the application folder is the program folder and the log
// is written there. An installed client (the host in PREFIX/bin, the window program in
// PREFIX/lib/tessavine, the data in PREFIX/share/tessavine) reads its data from there and
// keeps the user's files in the XDG folders, so it runs from any folder and several users
// share one installation.
struct Paths {
    enum class Layout { Portable, Installed };
    Layout layout = Layout::Portable;

    QString executable; // the running program, absolute
    QString executableFolder;
    QString dataFolder; // read-only: theme.pak, theme.dat, lab/, sample firmware
    QString libraryFolder; // read-only: libUsbInterface.so, Updater
    QString appFolder; // the application folder: page files, update/, Resources/; ends in "/"
    QString stateFolder; // app.log and crash dumps; the installed client's copy of the bundled lab
    QString cacheFolder; // the browser engine's cache and storage
    QString tempFolder; // the profile package is unpacked here
    QString configFolder; // the user's configuration folder ($XDG_CONFIG_HOME), for the autostart entry

    bool installed() const { return layout == Layout::Installed; }
    // The page pack and the profile package: the application folder's own first, so that
    // --app-dir can bring its own, else the bundled one.
    QString pagePack() const { return preferAppFolder(QStringLiteral("theme.pak")); }
    QString profilePackage() const { return preferAppFolder(QStringLiteral("theme.dat")); }
    QString logFile() const { return stateFolder + QStringLiteral("/app.log"); }
    QString deviceLibrary() const { return libraryFolder + QStringLiteral("/libUsbInterface.so"); }
    QString bundledLab() const { return dataFolder + QStringLiteral("/lab/default-lab.json"); }
    // The lab simulated when none is named: the bundled one in a portable folder; when installed,
    // the user's copy of it in the state folder, since the lab library keeps its state beside the
    // lab file and the installed data folder is read-only.
    QString defaultLab() const;

    std::function<bool(const QString&)> exists; // how preferAppFolder tests for a file

private:
    QString preferAppFolder(const QString& name) const;
};

struct PathInputs {
    QString executableFolder; // absolute, canonical
    QString appDirOption; // --app-dir, empty when not given
    QProcessEnvironment environment; // HOME, XDG_*_HOME, XDG_RUNTIME_DIR, TMPDIR
    // Whether a file exists; the tests pass a table of files.
    std::function<bool(const QString&)> exists;
};

// Pure: looks at the inputs only (and the file system only through inputs.exists).
Paths choosePaths(const PathInputs& inputs);

// The choice for this process: the executable found through /proc/self/exe, the real
// environment and file system. Usable before the application object exists.
Paths currentPaths(const QString& appDirOption);

// Creates the folders the client writes to. An installed client's folders are made private
// (0700) when created, and its temporary folder is made private whatever it was. False with
// a message naming the folder when one cannot be made.
bool createFolders(const Paths& paths, QString* error);

// Makes sure the default lab exists: an installed client copies the bundled lab into its state
// folder once (an existing copy, with the user's plugs and unplugs, is kept). False with a
// message when the copy cannot be made.
bool prepareDefaultLab(const Paths& paths, QString* error);
