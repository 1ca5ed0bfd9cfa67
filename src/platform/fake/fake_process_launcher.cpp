/*
 * Both start calls log into one list in call order, flagged by elevation, and answer preset
 * results; every URL is recorded and reported as opened.
 */
#include "platform/fake/fake_process_launcher.h"

ProcessLauncher::Launch FakeProcessLauncher::start(const QString& program, const QStringList& arguments)
{
    m_started.append(Started { program, arguments, false });
    return m_launch;
}

bool FakeProcessLauncher::startElevated(const QString& program, const QStringList& arguments, const QString&)
{
    m_started.append(Started { program, arguments, true });
    return m_elevated;
}

bool FakeProcessLauncher::openUrl(const QUrl& url)
{
    m_urls.append(url);
    return true;
}
