#pragma once

#include "devices/device_map.h"
#include "devices/devices_handler.h"
#include "platform/sleeper.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// What an update needs from the one who starts it. The pointers outlive the update.
struct FirmwareContext {
    devices_handler* library = nullptr; // the process's one handle on the device library
    const DeviceMap* devices = nullptr;
    std::shared_ptr<Sleeper> sleeper;
    // Set while an update runs; cleared when UpdateFirmware ends or the updater is destroyed.
    std::atomic<bool>* updating = nullptr;
};

// One firmware update on a thread of its own: boot loader, erase, write the
// image in blocks, check, finish, restore. Progress comes out as updateState
// texts that tell the step: "7" erasing, "10" to "90" while blocks are written,
// "92" checking, "95" restarting, "100" when done, "-1" on failure (the "5"
// before the boot loader is the command's).
class update_firmware : public QObject {
    Q_OBJECT
public:
    static constexpr int ProgressErasing = 7;
    static constexpr int ProgressWriting = 10;
    static constexpr int ProgressWritten = 90;
    static constexpr int ProgressChecking = 92;
    static constexpr int ProgressRestarting = 95;

    // Moves itself to thread and runs UpdateFirmware when the thread starts.
    update_firmware(QThread* thread, const QString& key, const QString& filePath, const FirmwareContext& context);
    ~update_firmware() override;

signals:
    void updateState(const QString& text);
    void finished();

public slots:
    void UpdateFirmware();

private:
    bool run();
    void wait(int ms);

    QString m_key;
    QString m_filePath;
    FirmwareContext m_context;
};
