/*
 * Stands in for the process launcher: a test presets the results, then reads back every call
 * through started() and openedUrls().
 */
#pragma once

#include "platform/process_launcher.h"

#include <QUrl>
#include <QVector>

// Records what would have been started or opened; answers with the outcomes it is told.
class FakeProcessLauncher : public ProcessLauncher {
public:
    // One logged launch; elevated tells entries from startElevated apart from entries from start.
    struct Started {
        QString program;
        QStringList arguments;
        bool elevated = false;
    };

    Launch start(const QString& program, const QStringList& arguments) override;
    bool startElevated(const QString& program, const QStringList& arguments, const QString& folderToChange) override;
    bool openUrl(const QUrl& url) override;

    void setLaunchResult(Launch result) { m_launch = result; }
    void setElevatedResult(bool result) { m_elevated = result; }
    const QVector<Started>& started() const { return m_started; }
    const QVector<QUrl>& openedUrls() const { return m_urls; }

private:
    // By default plain launches report Running and elevated launches succeed, until a test changes
    // them.
    Launch m_launch = Launch::Running;
    bool m_elevated = true;
    QVector<Started> m_started;
    QVector<QUrl> m_urls;
};
