#include "update_firmware.h"

#include "devices/firmware_file.h"
#include "firmware_image.h"
#include "window/files/file_open.h"

#include <QDebug>
#include <QDir>
#include <QThread>

update_firmware::update_firmware(
    QThread* thread, const QString& key, const QString& filePath, const FirmwareContext& context)
    : m_key(key)
    , m_filePath(filePath)
    , m_context(context)
{
    moveToThread(thread);
    connect(thread, &QThread::started, this, &update_firmware::UpdateFirmware);
}

update_firmware::~update_firmware()
{
    if (m_context.updating)
        m_context.updating->store(false);
}

void update_firmware::wait(int ms)
{
    if (m_context.sleeper)
        m_context.sleeper->sleep(ms);
}

void update_firmware::UpdateFirmware()
{
    if (!run())
        emit updateState(QStringLiteral("-1"));
    if (m_context.updating)
        m_context.updating->store(false);
    emit finished();
}

bool update_firmware::run()
{
    qDebug() << "update firmware of" << m_key;
    if (!m_context.library)
        return false;
    devices_handler& library = *m_context.library;
    library.dcDevices();

    // The device first, then the file: nothing is read for a device that is not there.
    if (!m_context.devices || !m_context.devices->contains(m_key)) {
        qDebug() << "firmware update: no device" << m_key;
        return false;
    }
    const QString devicePath = m_context.devices->pathOf(m_key);
    // Without a path of its own the device cannot be sent to its boot loader, and
    // any other device waiting there must not receive this image.
    if (devicePath.isEmpty())
        return false;

    // The image is the page's (or a shipped one): it is read, never removed, since the client did not make
    // it. A relative path would name a file wherever the client happened to start.
    if (!QDir::isAbsolutePath(m_filePath)) {
        qDebug() << "firmware image refused: not an absolute path:" << m_filePath;
        return false;
    }
    const files::FileRead file = files::readRegularFile(m_filePath, qint64(fwimage::AreaSize));
    if (!file.ok()) {
        qDebug().noquote() << "firmware image not readable:" << file.error;
        return false;
    }
    QString error;
    const auto image = parseFirmwareFile(file.bytes, &error);
    if (!image) {
        qDebug() << "firmware image refused:" << error;
        return false;
    }

    if (library.hasBootLoader())
        library.reset(devicePath, 1);
    wait(10000);
    const QString bootPath = library.deviceExist(QStringLiteral("Vid_258a&Pid_ff12"));
    if (bootPath.isEmpty()) {
        qDebug() << "no boot loader found";
        return false;
    }

    // Progress follows the steps: 5 restarting into the boot loader, 7 erasing, 10 to 90 writing block by
    // block, 92 checking the image written, 95 restarting with the new firmware, 100 done.
    emit updateState(QString::number(ProgressErasing));
    if (!library.eraseRom(bootPath))
        return false;
    wait(5000);
    emit updateState(QString::number(ProgressWriting));
    const int blocks = image->blockCount();
    int lastProgress = ProgressWriting;
    for (int i = 0; i < blocks; ++i) {
        const QByteArray block = image->block(i);
        if (!library.writeRom(bootPath, block, block.size(), std::uint32_t(i * int(fwimage::BlockSize))))
            return false;
        const int progress = ProgressWriting + (ProgressWritten - ProgressWriting) * (i + 1) / blocks;
        if (progress != lastProgress)
            emit updateState(QString::number(progress));
        lastProgress = progress;
        wait(20);
    }
    wait(8000);
    emit updateState(QString::number(ProgressChecking));
    if (!library.checkRom(bootPath, std::uint32_t(image->length), image->check))
        return false;
    wait(1000);
    emit updateState(QString::number(ProgressRestarting));
    if (!library.finishUpdateRom(bootPath))
        return false;
    wait(8000);
    if (!library.updateVersion(devicePath, 2, 0x11))
        return false;
    wait(1000);
    // The device answers this only after it left the boot loader, which is the
    // one sign that the check and the finish worked.
    if (!library.reset(devicePath, 2))
        return false;
    emit updateState(QStringLiteral("100"));
    return true;
}
