#include "platform/linux/lab_file_active_window.h"

#include "platform/linux/lab_file.h"
#include "platform/linux/replaced_file_watcher.h"

LabFileActiveWindow::LabFileActiveWindow(const QString& labPath, QObject* parent)
    : ActiveWindow(parent)
    , m_watcher(new ReplacedFileWatcher(labPath, this))
{
    connect(m_watcher, &ReplacedFileWatcher::changed, this, &LabFileActiveWindow::check);
}

bool LabFileActiveWindow::start()
{
    if (m_watcher->isWatching())
        return true;
    m_program = readProgram().value_or(QString());
    return m_watcher->start();
}

void LabFileActiveWindow::stop()
{
    m_watcher->stop();
}

bool LabFileActiveWindow::isWatching() const
{
    return m_watcher->isWatching();
}

std::optional<QString> LabFileActiveWindow::readProgram() const
{
    const std::optional<QJsonObject> lab = readLabFile(m_watcher->path());
    if (!lab)
        return std::nullopt;
    return lab->value(QLatin1String("activeProgram")).toString();
}

void LabFileActiveWindow::check()
{
    // The folder's other files (the lab's state) change too: only a new program counts. A file that
    // cannot be read now (an editor writing it in place) changes nothing.
    const std::optional<QString> program = readProgram();
    if (!program || *program == m_program)
        return;
    m_program = *program;
    emit activeProgramChanged(m_program);
}
