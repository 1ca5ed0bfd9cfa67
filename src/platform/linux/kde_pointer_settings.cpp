/*
 * Sets one integer entry in the [KDE] group of the kdeglobals file in the given folder, then
 * signals running KDE programs. withEntry is a pure text edit: it finds the group header, refuses
 * when the group or the key is marked immutable, and otherwise replaces the key's line, inserts it
 * after the group's last non-empty line, or appends a new group. write reads the current text (or
 * starts from none), applies withEntry, saves through QSaveFile, and only then sends the D-Bus
 * signal.
 */
#include "platform/linux/kde_pointer_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace {

bool isGroupHeader(const QByteArray& line)
{
    // Callers pass trimmed lines, so an indented header still ends a group's scan.
    return line.startsWith('[');
}

// The entry's key without its locale or option suffix ("Key[$i]" → "Key").
QByteArray entryKey(const QByteArray& line)
{
    // A line with no '=' (blank, comment or header) gives an empty key, which never equals the
    // non-empty keys write passes.
    const int equals = line.indexOf('=');
    if (equals < 0)
        return {};
    QByteArray key = line.left(equals).trimmed();
    const int bracket = key.indexOf('[');
    return bracket < 0 ? key : key.left(bracket);
}

} // namespace

KdePointerSettings::KdePointerSettings(const QString& configFolder)
    : m_path(QDir(configFolder).filePath(QStringLiteral("kdeglobals")))
{
}

std::optional<QByteArray> KdePointerSettings::withEntry(
    const QByteArray& text, const QByteArray& group, const QByteArray& key, const QByteArray& value)
{
    // Text ending in '\n' splits into a trailing empty element; dropping it keeps the join plus
    // final '\n' from adding a blank line on every write.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QByteArray header = '[' + group + ']';
    const QByteArray entry = key + '=' + value;

    int groupStart = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // Matches "[KDE]" and "[KDE][$i]"; a header such as "[KDE][Sub]" fails both tests and
        // counts as another group.
        if (line.startsWith(header) && (line == header || line.mid(header.size()).startsWith("[$i]"))) {
            // An immutable group gets no new text, so write returns false and leaves the file
            // alone.
            if (line != header)
                return std::nullopt;
            groupStart = i;
            break;
        }
    }
    // No group yet: for text "a=1" the result is "a=1\n\n[KDE]\nWheelScrollLines=3\n", the blank
    // line added only when the text does not already end in one.
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines << header << entry;
        return lines.join('\n') + '\n';
    }

    // Starting at the header puts the entry right below it in an empty group.
    int lastEntry = groupStart;
    for (int i = groupStart + 1; i < lines.size() && !isGroupHeader(lines.at(i).trimmed()); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (entryKey(line) != key) {
            if (!line.isEmpty())
                lastEntry = i;
            continue;
        }
        // A "$i" in the key part, as in "WheelScrollLines[$i]=5", marks the entry immutable; any
        // other suffix, such as a locale, is replaced with the whole line.
        if (line.left(line.indexOf('=')).contains("$i"))
            return std::nullopt;
        lines[i] = entry;
        return lines.join('\n') + '\n';
    }
    // For lines "[KDE]", "a=1", "", "[Other]", lastEntry is 1, so the entry lands between "a=1"
    // and the blank line.
    lines.insert(lastEntry + 1, entry);
    return lines.join('\n') + '\n';
}

bool KdePointerSettings::write(const QByteArray& key, int value)
{
    QByteArray text;
    QFile current(m_path);
    // A missing file starts from empty text; one that exists but cannot be read aborts rather than
    // being overwritten.
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return false;
        text = current.readAll();
        current.close();
    }
    const std::optional<QByteArray> changed = withEntry(text, "KDE", key, QByteArray::number(value));
    if (!changed)
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // commit replaces kdeglobals only after a complete write, so a short write or failed commit
    // leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(*changed) != changed->size() || !file.commit())
        return false;
    // Running KDE programs reload their mouse settings on this signal (settings changed, mouse).
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"), QStringLiteral("notifyChange"));
    signal << 3 << 0;
    // The send's result is ignored: without a session bus the file is still saved and write
    // returns true.
    QDBusConnection::sessionBus().send(signal);
    return true;
}

bool KdePointerSettings::setWheelLines(int lines)
{
    return lines >= 1 && write("WheelScrollLines", lines);
}

bool KdePointerSettings::setDoubleClickTime(int milliseconds)
{
    return milliseconds > 0 && write("DoubleClickInterval", milliseconds);
}
