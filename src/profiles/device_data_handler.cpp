/*
 * A worker object on its own thread that turns page requests into device property writes through
 * DeviceOperations. loadFunctionMap() registers function map texts by version. writeAssignment()
 * parses the "D2.0" text when it changes, builds the record, writes it and reports through
 * SigShowMessage. The other writers check their data and write one property each.
 */
#include "profiles/device_data_handler.h"

#include "devices/device_operations.h"
#include "profiles/assignment_encoder.h"
#include "profiles/drive_resources.h"

#include <QDebug>
#include <QFile>
#include <QThread>

device_data_handler::device_data_handler(QThread* thread, DeviceOperations& operations)
    : QObject(nullptr)
    , m_operations(operations)
{
    drive::initResources();
    // moveToThread needs an object without a parent, hence the nullptr above. The thread is
    // started here, so queued slot calls run on it.
    moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

bool device_data_handler::loadFunctionMap(const QString& path)
{
    drive::initResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Parsed only to reject a bad file; the raw text is what is kept, and a later file with the
    // same version replaces it.
    FunctionMap probe;
    if (!probe.parse(bytes))
        return false;
    const QString version = FunctionMap::versionOf(bytes);
    qDebug() << "function map version" << version;
    m_functionMaps.insert(version, QString::fromUtf8(bytes));
    return true;
}

void device_data_handler::slot_writeDevice(const QString& Version, const QString& TaskIndex, const QString& Mode,
    const QString& Task, const QString& TaskType, const QString& PlayCount, const QString& PlayDelay,
    const QString& PlayType, const QString& PointTo)
{
    // The outcome goes back as a signal rather than a return value.
    emit SigcallbackReasult(
        writeAssignment(Version, TaskIndex, Mode, Task, TaskType, PlayCount, PlayDelay, PlayType, PointTo));
}

bool device_data_handler::writeAssignment(const QString& Version, const QString& TaskIndex, const QString& Mode,
    const QString& Task, const QString& TaskType, const QString& PlayCount, const QString& PlayDelay,
    const QString& PlayType, const QString& PointTo)
{
    m_currentVersion = Version;
    // The registered text never changes after start-up, so the parsed document is
    // reused while the text is the one it was parsed from.
    const QString text = m_functionMaps.value(QStringLiteral("D2.0"));
    // Whatever Version the request names, only the text registered as "D2.0" is used; with none
    // registered, the text is empty.
    if (!m_parsedOnce || text != m_parsedText) {
        m_functionMap.parse(text.toUtf8());
        m_parsedText = text;
        m_parsedOnce = true;
    }
    // No message is shown on this path; the caller sees only false.
    if (!m_functionMap.isLoaded())
        return false;

    const assignment::Record record = assignment::buildRecord(
        { Version, TaskIndex, Mode, Task, TaskType, PlayCount, PlayDelay, PlayType, PointTo }, m_functionMap);
    switch (record.action) {
    case assignment::Action::Refuse:
        emit SigShowMessage(assignment::failedMessage());
        return false;
    case assignment::Action::Clear: {
        // The clear record is written like any other, as fifteen items, and reported with its own
        // message.
        const bool ok = m_operations.WriteProperty(Version, TaskIndex, record.bytes, QString::number(record.count));
        emit SigShowMessage(assignment::clearedMessage(ok));
        return ok;
    }
    case assignment::Action::Write:
        break;
    }
    const bool ok = m_operations.WriteProperty(Version, TaskIndex, record.bytes, QString::number(record.count));
    const QString message
        = ok ? assignment::writtenMessage(PlayType, PlayCount, PlayDelay) : assignment::failedMessage();
    // An unknown play type gives an empty message, so a successful write is then silent.
    if (!message.isEmpty())
        emit SigShowMessage(message);
    return ok;
}

bool device_data_handler::writeDeviceMultimedia(
    const QString& version, const QString& index, const QString& data, const QString& length)
{
    // Refused data writes nothing and shows no message.
    const std::optional<QString> bytes = assignment::multimediaData(data, length);
    if (!bytes)
        return false;
    return m_operations.WriteProperty(version, index, *bytes, length);
}

bool device_data_handler::writeDeviceSn(const QString& version, const QString& sn)
{
    // The serial property holds 14 bytes; a longer text would run into the next property.
    if (sn.toUtf8().size() > 14)
        return false;
    return m_operations.WriteDeviceProperty(version, QStringLiteral("3"), sn, QStringLiteral("14"));
}

bool device_data_handler::sendKeyLighting(const QString& version, const QStringList& items)
{
    return m_operations.NotifyRgb(version, m_lighting.apply(items));
}

bool device_data_handler::sendKeyLighting(const QString& version, QStringView joinedItems, bool setting)
{
    const QByteArray frame = m_lighting.applyJoined(joinedItems);
    // setting chooses NotifyRgbSetting over NotifyRgb for the same frame.
    return setting ? m_operations.NotifyRgbSetting(version, frame) : m_operations.NotifyRgb(version, frame);
}
