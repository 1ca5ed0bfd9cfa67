#pragma once

#include "commands/command_dispatcher.h"
#include "window/files/page_files.h"
#include "window/files/xpath_print.h"

#include <QObject>

#include <memory>

class MouseHook;
class QThreadPool;

// The page-file commands and the pointer-track commands. XPath selections run
// on worker threads with a time budget, so a hostile expression costs the page
// a failure reply, never the GUI thread.
class FileCommands : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString readFolder; // the temporary folder the profile package is unpacked into
        QString writeFolder; // the application folder
        int xpathBudgetMs = 2000; // processor time a selection may use before the page is told it failed
        files::XpathLimits xpathLimits;
    };

    FileCommands(const Options& options, MouseHook& mouseHook, QObject* parent = nullptr);
    // Workers still busy with an abandoned selection finish on their own.
    ~FileCommands() override;

    void ReadFileToStr(const QJsonObject& request, ReplyFn reply);
    void ModifyFileFromStr(const QJsonObject& request, ReplyFn reply);
    void savexml(const QJsonObject& request, ReplyFn reply);
    void mouseTracks(const QJsonObject& request, ReplyFn reply);
    void modifyMouseAccel(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);
    files::PageFiles& pageFiles() { return m_files; }

public slots:
    // Writes the page files changed since the last write; false when nothing was written or a file failed.
    bool writeModifiedFiles();

private:
    files::PageFiles m_files;
    MouseHook& m_mouseHook;
    int m_budgetMs;
    files::XpathLimits m_limits;
    std::unique_ptr<QThreadPool> m_pool;
};
