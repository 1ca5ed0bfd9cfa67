// Where the client finds and keeps its files: the choice by layout and environment, the
// folders made at the first start, the installed client's copy of the bundled lab.
#include "app/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// An environment from "NAME=value" texts.
QProcessEnvironment environmentOf(const QStringList& variables)
{
    QProcessEnvironment environment;
    for (const QString& variable : variables) {
        // Splits at the first '=', so a value may itself contain '='.
        const int equals = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    return environment;
}

// Absolute XDG variables plus HOME and TMPDIR, used by rows that expect these variables to decide
// the user folders.
const QStringList kXdg { QStringLiteral("HOME=/home/u"), QStringLiteral("XDG_DATA_HOME=/x/data"),
    QStringLiteral("XDG_STATE_HOME=/x/state"), QStringLiteral("XDG_CACHE_HOME=/x/cache"),
    QStringLiteral("XDG_CONFIG_HOME=/x/config"), QStringLiteral("XDG_RUNTIME_DIR=/run/user/1000"),
    QStringLiteral("TMPDIR=/t") };

// Returns only the permission bits, e.g. 0700 for an owner-only folder; the stat result is not
// checked, so a missing path gives 0 from the zeroed struct.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the executable's folder, the --app-dir value, the environment and the files
    // that exist, and expects the installed flag plus nine paths in the order of the comment
    // below; appFolder always ends with '/' while the other folders do not.
    void choosesFolders_data()
    {
        QTest::addColumn<QString>("executableFolder");
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("files"); // what exists
        QTest::addColumn<bool>("installed");
        // data, library, application, state, cache, temporary, configuration folder; page pack; default lab
        QTest::addColumn<QStringList>("expected");

        // Installed data is found as <prefix>/share/tessavine/theme.pak, where the prefix is
        // derived from the executable's folder; the rows show that its presence decides the
        // installed flag.
        const QStringList installedFiles { QStringLiteral("/usr/share/tessavine/theme.pak") };
        // Portable layout: data, library, app and state folders are the executable's folder, cache
        // is $TMPDIR/tessavine, temp is $TMPDIR, and the default lab sits under lab/ beside the
        // executable.
        QTest::newRow("build") << "/src/build/bin" << "" << kXdg << QStringList { "/src/build/bin/theme.pak" }
                               << false
                               << QStringList { "/src/build/bin", "/src/build/bin", "/src/build/bin/",
                                      "/src/build/bin", "/t/tessavine", "/t", "/x/config",
                                      "/src/build/bin/theme.pak", "/src/build/bin/lab/default-lab.json" };
        // Without TMPDIR or XDG variables, cache and temp fall back to /tmp/tessavine and /tmp and
        // configuration to $HOME/.config; the pack path is expected even though no file exists.
        QTest::newRow("portable, nothing found") << "/opt/tv" << "" << QStringList { "HOME=/home/u" } << QStringList {}
                                                 << false
                                                 << QStringList { "/opt/tv", "/opt/tv", "/opt/tv/", "/opt/tv",
                                                        "/tmp/tessavine", "/tmp", "/home/u/.config",
                                                        "/opt/tv/theme.pak", "/opt/tv/lab/default-lab.json" };
        // The trailing slash of --app-dir leaves one slash in appFolder and none in stateFolder;
        // the pack in the app folder wins over the one beside the executable, but the default lab
        // stays with the executable.
        QTest::newRow("portable, --app-dir with its own pack")
            << "/opt/tv" << "/d/app/" << kXdg << QStringList { "/opt/tv/theme.pak", "/d/app/theme.pak" } << false
            << QStringList { "/opt/tv", "/opt/tv", "/d/app/", "/d/app", "/t/tessavine", "/t", "/x/config",
                   "/d/app/theme.pak", "/opt/tv/lab/default-lab.json" };
        // /usr/local/bin implies the prefix /usr/local, whose share folder holds no pack, so the
        // client is portable although /usr/share has one.
        QTest::newRow("a bin folder without installed data is portable")
            << "/usr/local/bin" << "" << kXdg << installedFiles << false
            << QStringList { "/usr/local/bin", "/usr/local/bin", "/usr/local/bin/", "/usr/local/bin",
                   "/t/tessavine", "/t", "/x/config", "/usr/local/bin/theme.pak",
                   "/usr/local/bin/lab/default-lab.json" };
        // Prefix /usr from /usr/bin: data and library folders come from the prefix, user folders
        // from the XDG variables with a tessavine subfolder, temp is tessavine/tmp under
        // XDG_RUNTIME_DIR, and the default lab is the user's copy in the state folder.
        QTest::newRow("installed") << "/usr/bin" << "" << kXdg << installedFiles << true
                                   << QStringList { "/usr/share/tessavine", "/usr/lib/tessavine",
                                          "/x/data/tessavine/", "/x/state/tessavine", "/x/cache/tessavine",
                                          "/run/user/1000/tessavine/tmp", "/x/config",
                                          "/usr/share/tessavine/theme.pak",
                                          "/x/state/tessavine/lab/default-lab.json" };
        // The window program lives in the library folder and finds the same folders.
        QTest::newRow("installed, a program of the library folder")
            << "/usr/lib/tessavine" << "" << kXdg << installedFiles << true
            << QStringList { "/usr/share/tessavine", "/usr/lib/tessavine", "/x/data/tessavine/",
                   "/x/state/tessavine", "/x/cache/tessavine", "/run/user/1000/tessavine/tmp", "/x/config",
                   "/usr/share/tessavine/theme.pak", "/x/state/tessavine/lab/default-lab.json" };
        // /opt/lib/tessavine implies the prefix /opt, where no pack exists.
        QTest::newRow("a folder named like the library folder without installed data is portable")
            << "/opt/lib/tessavine" << "" << kXdg << installedFiles << false
            << QStringList { "/opt/lib/tessavine", "/opt/lib/tessavine", "/opt/lib/tessavine/",
                   "/opt/lib/tessavine", "/t/tessavine", "/t", "/x/config", "/opt/lib/tessavine/theme.pak",
                   "/opt/lib/tessavine/lab/default-lab.json" };
        // --app-dir replaces only the app folder; without its own pack, the installed pack is
        // used.
        QTest::newRow("installed, --app-dir without a pack")
            << "/usr/bin" << "/d/app" << kXdg << installedFiles << true
            << QStringList { "/usr/share/tessavine", "/usr/lib/tessavine", "/d/app/", "/x/state/tessavine",
                   "/x/cache/tessavine", "/run/user/1000/tessavine/tmp", "/x/config",
                   "/usr/share/tessavine/theme.pak", "/x/state/tessavine/lab/default-lab.json" };
        // theme.dat in the app folder is checked by choosesFolders through profilePackage().
        QTest::newRow("installed, --app-dir with its own pack")
            << "/usr/bin" << "/d/app" << kXdg
            << (installedFiles + QStringList { "/d/app/theme.pak", "/d/app/theme.dat" }) << true
            << QStringList { "/usr/share/tessavine", "/usr/lib/tessavine", "/d/app/", "/x/state/tessavine",
                   "/x/cache/tessavine", "/run/user/1000/tessavine/tmp", "/x/config", "/d/app/theme.pak",
                   "/x/state/tessavine/lab/default-lab.json" };
        // With only HOME set, the defaults under HOME are used, and temp moves into the cache
        // folder because no runtime folder is given.
        QTest::newRow("installed, no XDG variables")
            << "/usr/bin" << "" << QStringList { "HOME=/home/u" } << installedFiles << true
            << QStringList { "/usr/share/tessavine", "/usr/lib/tessavine", "/home/u/.local/share/tessavine/",
                   "/home/u/.local/state/tessavine", "/home/u/.cache/tessavine", "/home/u/.cache/tessavine/tmp",
                   "/home/u/.config", "/usr/share/tessavine/theme.pak",
                   "/home/u/.local/state/tessavine/lab/default-lab.json" };
        // Relative XDG values are treated as unset; the prefix /opt/x comes from the executable
        // folder /opt/x/bin.
        QTest::newRow("installed, relative XDG variables are ignored")
            << "/opt/x/bin" << ""
            << QStringList { "HOME=/home/u", "XDG_DATA_HOME=data", "XDG_STATE_HOME=./s", "XDG_CACHE_HOME=c",
                   "XDG_CONFIG_HOME=cfg", "XDG_RUNTIME_DIR=run" }
            << QStringList { "/opt/x/share/tessavine/theme.pak" } << true
            << QStringList { "/opt/x/share/tessavine", "/opt/x/lib/tessavine", "/home/u/.local/share/tessavine/",
                   "/home/u/.local/state/tessavine", "/home/u/.cache/tessavine", "/home/u/.cache/tessavine/tmp",
                   "/home/u/.config", "/opt/x/share/tessavine/theme.pak",
                   "/home/u/.local/state/tessavine/lab/default-lab.json" };
    }

    void choosesFolders()
    {
        QFETCH(QString, executableFolder);
        QFETCH(QString, appDir);
        QFETCH(QStringList, environment);
        QFETCH(QStringList, files);
        QFETCH(bool, installed);
        QFETCH(QStringList, expected);
        const QSet<QString> existing(files.cbegin(), files.cend());
        PathInputs inputs;
        inputs.executableFolder = executableFolder;
        inputs.appDirOption = appDir;
        inputs.environment = environmentOf(environment);
        // exists answers from the row's file list only, so no real file system is consulted.
        inputs.exists = [existing](const QString& path) { return existing.contains(path); };
        const Paths paths = choosePaths(inputs);
        QCOMPARE(paths.installed(), installed);
        const QStringList actual { paths.dataFolder, paths.libraryFolder, paths.appFolder, paths.stateFolder,
            paths.cacheFolder, paths.tempFolder, paths.configFolder, paths.pagePack(), paths.defaultLab() };
        QCOMPARE(actual, expected);
        QCOMPARE(paths.logFile(), paths.stateFolder + QStringLiteral("/app.log"));
        // appFolder ends with '/', so plain concatenation gives e.g. '/d/app/theme.dat';
        // dataFolder does not, hence the added slash below.
        const QString ownProfiles = paths.appFolder + QStringLiteral("theme.dat");
        QCOMPARE(paths.profilePackage(),
            existing.contains(ownProfiles) ? ownProfiles : paths.dataFolder + QStringLiteral("/theme.dat"));
    }

    // First start of an installed client: the private folders are made, the bundled lab copied once.
    void firstStartOfAnInstalledClient()
    {
        // A fake prefix under a temporary root with bin/, the pack and a bundled lab, so
        // choosePaths with real existence checks sees an installed client.
        QTemporaryDir root;
        const QString prefix = root.filePath(QStringLiteral("usr"));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/tessavine/lab")));
        QFile pack(prefix + QStringLiteral("/share/tessavine/theme.pak"));
        QVERIFY(pack.open(QIODevice::WriteOnly));
        pack.close();
        QFile lab(prefix + QStringLiteral("/share/tessavine/lab/default-lab.json"));
        QVERIFY(lab.open(QIODevice::WriteOnly));
        lab.write(R"({"devices":[]})");
        lab.close();

        PathInputs inputs;
        inputs.executableFolder = prefix + QStringLiteral("/bin");
        // HOME and XDG_RUNTIME_DIR point into the temporary root, so every user folder is made
        // inside it.
        inputs.environment = environmentOf({ QStringLiteral("HOME=") + root.filePath(QStringLiteral("home")),
            QStringLiteral("XDG_RUNTIME_DIR=") + root.filePath(QStringLiteral("run")) });
        inputs.exists = [](const QString& path) { return QFileInfo::exists(path); };
        const Paths paths = choosePaths(inputs);
        QVERIFY(paths.installed());

        QString error;
        QVERIFY2(createFolders(paths, &error), qPrintable(error));
        // Each private folder must exist and have mode 0700.
        for (const QString& folder : { paths.appFolder, paths.stateFolder, paths.cacheFolder, paths.tempFolder }) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(modeOf(folder), mode_t(0700));
        }
        // A temporary folder someone opened up is made private again.
        QVERIFY(::chmod(QFile::encodeName(paths.tempFolder).constData(), 0755) == 0);
        // Calling createFolders again on existing folders succeeds and resets the temp folder to
        // 0700.
        QVERIFY2(createFolders(paths, &error), qPrintable(error));
        QCOMPARE(modeOf(paths.tempFolder), mode_t(0700));

        // The first call copies the bundled lab into the state folder byte for byte.
        QVERIFY2(prepareDefaultLab(paths, &error), qPrintable(error));
        QFile copy(paths.defaultLab());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray(R"({"devices":[]})"));
        copy.close();
        // The user's copy (with its plugs and unplugs) is kept on the next start.
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write("changed");
        copy.close();
        // A second call leaves the existing copy untouched.
        QVERIFY(prepareDefaultLab(paths, &error));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("changed"));
    }

    void folderThatCannotBeMadeIsNamed()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PathInputs inputs;
        inputs.executableFolder = root.path();
        // The app folder's path runs through a regular file, so it cannot be made; the error is
        // expected to begin with the blocking file's path.
        inputs.appDirOption = root.filePath(QStringLiteral("file/app"));
        inputs.environment = environmentOf({ QStringLiteral("HOME=/home/u") });
        // Nothing exists, so the layout is portable with the temporary root as the executable's
        // folder.
        inputs.exists = [](const QString&) { return false; };
        QString error;
        QVERIFY(!createFolders(choosePaths(inputs), &error));
        QVERIFY2(error.startsWith(root.filePath(QStringLiteral("file"))), qPrintable(error));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the .moc include serves the Q_OBJECT
// class declared in this file.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
