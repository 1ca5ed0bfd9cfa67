#pragma once

#include "profiles/function_map.h"
#include "profiles/key_lighting.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class DeviceOperations;
class QThread;

// The encoder: turns button assignments into device records and writes them,
// one at a time on its own thread. The page commands also call the property,
// serial and lighting writes directly from the GUI thread; those touch only the
// device operations (which keep no state) and the lighting state.
class device_data_handler : public QObject {
    Q_OBJECT
public:
    // Moves itself to thread and starts it. The owner quits and waits for the
    // thread before deleting this object.
    device_data_handler(QThread* thread, DeviceOperations& operations);

    // Registers the function map at path (a file or ":/drive/D2.0") under its
    // Version; false when it cannot be read or does not parse. Call it before the
    // first assignment is queued: the encoder thread reads the registry unlocked.
    bool loadFunctionMap(const QString& path);

    // Encodes and writes one assignment, then asks for its message; encoder thread.
    bool writeAssignment(const QString& Version, const QString& TaskIndex, const QString& Mode, const QString& Task,
        const QString& TaskType, const QString& PlayCount, const QString& PlayDelay, const QString& PlayType,
        const QString& PointTo);

    // Direct calls from the GUI thread.
    bool writeDeviceMultimedia(
        const QString& version, const QString& index, const QString& data, const QString& length);
    bool writeDeviceSn(const QString& version, const QString& sn);
    bool sendKeyLighting(const QString& version, const QStringList& items);
    // The same for the items still joined as the page sent them (see KeyLighting::applyJoined); a frame
    // the user set (setting true) is kept as the device's lighting at once.
    bool sendKeyLighting(const QString& version, QStringView joinedItems, bool setting = false);

    DeviceOperations& deviceFunctions() { return m_operations; }
    // The device key of the latest assignment; read it on the encoder thread or after its result arrived.
    QString currentVersion() const { return m_currentVersion; }

public slots:
    void slot_writeDevice(const QString& Version, const QString& TaskIndex, const QString& Mode, const QString& Task,
        const QString& TaskType, const QString& PlayCount, const QString& PlayDelay, const QString& PlayType,
        const QString& PointTo);

signals:
    // The result of one slot_writeDevice, in the order the assignments arrived.
    void SigcallbackReasult(bool Flag);
    // A message for the user about a device write; emitted on the encoder thread.
    void SigShowMessage(const QString& message);

private:
    DeviceOperations& m_operations;
    QMap<QString, QString> m_functionMaps;
    FunctionMap m_functionMap;
    QString m_parsedText;
    bool m_parsedOnce = false;
    QString m_currentVersion;
    KeyLighting m_lighting;
};
