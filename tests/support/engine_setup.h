#pragma once

#include "browser/themepack/theme_pack_writer.h"

#include <QImage>
#include <QUrl>
#include <QVariant>

#include <memory>

class QWebEnginePage;
class QWidget;
class ThemePack;

namespace browser {
class PageServer;
}
namespace engine::webengine {
class EngineArguments;
}

namespace support {

// A theme pack file on disk (the client's own, for one).
struct PackFile {
    QString path;
};

// What a test or benchmark of the real engine settles before its application object exists: a page server on an
// in-memory theme pack of files, the engine's environment and its switches (which map the page host to the server).
class EngineSetup {
public:
    EngineSetup(int argc, char** argv, const QVector<ThemePackFile>& files);
    // The same on a theme pack file.
    EngineSetup(int argc, char** argv, const PackFile& pack);
    ~EngineSetup();

    // False when the pack could not be written or the server could not listen.
    bool isValid() const { return m_valid; }
    quint16 port() const;
    // The arguments for the application object.
    int& argc();
    char** argv();

private:
    void start(int argc, char** argv, const std::shared_ptr<ThemePack>& pack, bool loaded);

    bool m_valid = false;
    std::unique_ptr<browser::PageServer> m_server;
    std::unique_ptr<engine::webengine::EngineArguments> m_arguments;
};

// The address of a pack entry as a page sees it.
QUrl pageUrl(const QString& key);
// Runs script in the page's main world and waits for its value; an invalid value after timeoutMs.
QVariant evalJs(QWebEnginePage* page, const QString& script, int timeoutMs = 20000);
// Loads url and waits until the load ends; false when it failed or did not end within timeoutMs.
bool loadAndWait(QWebEnginePage* page, const QUrl& url, int timeoutMs = 20000);
// What the screen shows of a shown top-level widget.
QImage screenshot(QWidget* window);

} // namespace support
