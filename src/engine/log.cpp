#include "engine/log.h"

#include <QDateTime>
#include <QFileInfo>

namespace engine {

void Log::setPath(const QString& path)
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(path);
    if (!path.isEmpty())
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void Log::info(const char* file, int line, const QString& text)
{
    if (!m_file.isOpen())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MMdd/HHmmss.zzz"));
    const QString source = QFileInfo(QString::fromUtf8(file)).fileName();
    const QString entry = QStringLiteral("[") + stamp + QStringLiteral(":INFO:") + source + QLatin1Char('(')
        + QString::number(line) + QStringLiteral(")] ") + text + QLatin1Char('\n');
    m_file.write(entry.toUtf8());
    m_file.flush();
}

} // namespace engine
