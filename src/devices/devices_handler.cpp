/*
 * Wraps the dynamically loaded device library: the constructor loads it and resolves each export
 * into a function pointer, and every wrapper checks its pointer before calling. Paths go to the
 * library as NUL-terminated UTF-16 from the QString itself. Data is copied into zeroed buffers of
 * fixed size built here, so the library always receives the sizes it expects, and reads come back
 * as QByteArrays. Wrappers for exports that return nothing report only that the call was made.
 */
#include "devices_handler.h"

#include "device_table_layout.h"

#include <QDebug>

namespace {

const char16_t* wide(const QString& text)
{
    // The pointer stays valid only while text is unchanged; each wrapper uses it within a single
    // library call.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

std::uint8_t* bytes(QByteArray& b)
{
    return reinterpret_cast<std::uint8_t*>(b.data());
}

const std::uint8_t* bytes(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

// A zeroed buffer of the export's size holding data from offset 0; empty when data does not fit.
QByteArray writeBuffer(const QByteArray& data, int size = int(devtable::WriteBufferSize))
{
    // Oversized data gives an empty buffer, which every caller treats as failure before calling
    // the export. Example: 3 bytes with a size of 1024 give 1024 bytes, the first 3 being the data
    // and the rest zeros.
    if (data.size() > size)
        return {};
    QByteArray buffer(size, '\0');
    buffer.replace(0, data.size(), data);
    return buffer;
}

} // namespace

devices_handler::devices_handler(const QString& libraryPath)
    : m_library(libraryPath)
{
    // When loading fails every export pointer stays null, so each wrapper returns its empty or
    // false answer without calling.
    if (!m_library.load()) {
        qDebug() << "device library not loaded:" << m_library.errorString();
        return;
    }
    // A missing export leaves only its own pointer null; the other exports stay usable.
    resolve(&m_deviceExist, "DeviceExist");
    resolve(&m_dcDevices, "dcDevices");
    resolve(&m_deviceData, "DeviceData");
    resolve(&m_reset, "Reset");
    resolve(&m_notify, "Notify");
    resolve(&m_readAddress, "dcReadAddress");
    resolve(&m_writeAddress, "dcWriteAddress");
    resolve(&m_readProperty, "dcReadProperty");
    resolve(&m_writeProperty, "dcWriteProperty");
    resolve(&m_bootLoader, "BootLoader");
    resolve(&m_updateVersion, "UpdateVersion");
    resolve(&m_checkRom, "CheckRom");
    resolve(&m_eraseRom, "EraseRom");
    resolve(&m_notifyRgb, "dcNotifyRGBDevice");
    resolve(&m_writeRom, "WriteRom");
    resolve(&m_openVidPid, "Open_vidpid");
    resolve(&m_closeHandler, "ColseHandler");
    resolve(&m_finishUpdateRom, "FinishUpdateRom");
    resolve(&m_writeDeviceProperty, "dcWriteDeviceProperty");
}

// The library stays loaded: other handlers and running calls may still use it.
devices_handler::~devices_handler() = default;

template <typename T> void devices_handler::resolve(T* entry, const char* name)
{
    *entry = reinterpret_cast<T>(m_library.resolve(name));
    // QLibrary::resolve gives null for an absent symbol; the cast is unchecked, so T must match
    // the export's real signature.
    if (!*entry)
        qDebug() << "device library export missing:" << name;
}

QString devices_handler::deviceExist(const QString& vidPid)
{
    if (!m_deviceExist)
        return {};
    // The library writes the path as UTF-16 into this zeroed buffer; a zero answer means no boot
    // loader, giving an empty path.
    QByteArray out(int(devtable::BootPathBufferSize), '\0');
    if (!m_deviceExist(wide(vidPid), bytes(out)))
        return {};
    // The last code unit stays NUL so the text always ends inside the buffer.
    const auto* units = reinterpret_cast<const char16_t*>(out.constData());
    int n = 0;
    // The scan stops at the first NUL or one unit short of the buffer's end, whichever comes
    // first.
    while (n < int(devtable::BootPathBufferSize / 2) - 1 && units[n])
        ++n;
    return QString::fromUtf16(units, n);
}

QByteArray devices_handler::dcDevices()
{
    // Zeroed first, so a missing export reads as a count of 0 in the first two bytes and thus no
    // devices.
    QByteArray table(int(devtable::TableSize), '\0');
    if (m_dcDevices) {
        // Any units after these four are zero-initialized.
        std::uint16_t filter[2 * devtable::FilterPairs] = { 1, 0xFFA0, 1, 0xFFAA };
        m_dcDevices(bytes(table), filter);
    }
    return table;
}

bool devices_handler::reset(const QString& path, std::uint8_t mode)
{
    return m_reset && m_reset(wide(path), mode, 0) != 0;
}

QByteArray devices_handler::readAddress(const QString& path, std::uint32_t address, std::uint32_t size, bool* ok)
{
    QByteArray buffer(int(devtable::ReadBufferSize), '\0');
    // The buffer is returned even when the read fails; callers that must tell a failure from zero
    // bytes pass ok.
    const bool done = m_readAddress && m_readAddress(wide(path), bytes(buffer), address, size) != 0;
    if (ok)
        *ok = done;
    return buffer;
}

bool devices_handler::writeAddress(
    const QString& path, const QByteArray& data, std::uint32_t address, std::uint32_t size)
{
    const QByteArray buffer = writeBuffer(data);
    // The empty-buffer check comes before the call, so oversized data never reaches the export;
    // size is passed on as given.
    return m_writeAddress && !buffer.isEmpty() && m_writeAddress(wide(path), bytes(buffer), address, size) != 0;
}

bool devices_handler::writeProperty(const QString& path, const QByteArray& data, std::uint8_t property, int count)
{
    const QByteArray buffer = writeBuffer(data);
    return m_writeProperty && !buffer.isEmpty() && m_writeProperty(wide(path), bytes(buffer), property, count) != 0;
}

std::optional<QByteArray> devices_handler::readProperty(const QString& path, std::uint8_t property)
{
    if (!m_readProperty)
        return std::nullopt;
    QByteArray buffer(int(devtable::WriteBufferSize), '\0');
    // buffer.size() tells the library how much room it may fill.
    const int n = m_readProperty(wide(path), bytes(buffer), property, buffer.size());
    // The read answers the byte count; an empty property and a refused read both answer 0,
    // which is indistinguishable, so 0 reads as an empty property of a present device.
    if (n < 0 || n > buffer.size())
        return std::nullopt;
    // Example: an answer of 5 keeps the first 5 bytes of the 2048.
    buffer.truncate(n);
    return buffer;
}

bool devices_handler::writeDeviceProperty(
    const QString& path, const QByteArray& data, std::uint8_t property, int length)
{
    const QByteArray buffer = writeBuffer(data);
    // length is passed apart from the buffer, which is always the full write size with zeros after
    // the data.
    return m_writeDeviceProperty && !buffer.isEmpty()
        && m_writeDeviceProperty(wide(path), bytes(buffer), property, length, 0x1016) != 0;
}

bool devices_handler::notifyRgbDevice(const QString& path, const QByteArray& frame1024)
{
    // A shorter frame is padded with zeros to 1024 bytes; a longer one fails before the call.
    const QByteArray frame = writeBuffer(frame1024, 1024);
    return m_notifyRgb && !frame.isEmpty() && m_notifyRgb(wide(path), bytes(frame), 1024) != 0;
}

bool devices_handler::eraseRom(const QString& bootPath)
{
    if (!m_eraseRom)
        return false;
    m_eraseRom(wide(bootPath));
    return true;
}

bool devices_handler::writeRom(const QString& bootPath, const QByteArray& block, int count, std::uint32_t offset)
{
    const QByteArray buffer = writeBuffer(block);
    // A negative count or one above RomBlockMax is refused as well as a block too large for the
    // buffer.
    if (!m_writeRom || buffer.isEmpty() || count < 0 || count > int(devtable::RomBlockMax))
        return false;
    m_writeRom(wide(bootPath), bytes(buffer), count, offset);
    return true;
}

bool devices_handler::checkRom(const QString& bootPath, std::uint32_t length, std::uint32_t check)
{
    if (!m_checkRom)
        return false;
    m_checkRom(wide(bootPath), length, check);
    return true;
}

bool devices_handler::finishUpdateRom(const QString& bootPath)
{
    if (!m_finishUpdateRom)
        return false;
    m_finishUpdateRom(wide(bootPath));
    return true;
}

bool devices_handler::updateVersion(const QString& path, int a, int b)
{
    if (!m_updateVersion)
        return false;
    m_updateVersion(wide(path), a, b);
    return true;
}
