/*
 * Implements the operations the exports run on a Lab and its LabState: looking devices up by path,
 * filling the device table, memory reads and writes, resets, and the boot-loader firmware update.
 * A device is found only when it is plugged and has a state entry. Its bootLoader flag decides
 * whether its normal path or its boot path finds it. The update runs as reset mode 1, eraseRom,
 * writeRom blocks, checkRom, then finishUpdateRom. Calls out of order are recorded in updateLog as
 * refused or failed rather than reported.
 */
#include "lab_operations.h"

#include "device_table_layout.h"
#include "firmware_image.h"

#include <cstring>

namespace labops {

namespace {

const DeviceState* stateOf(const LabState& state, const QString& id)
{
    const auto it = state.devices.constFind(id);
    return it == state.devices.constEnd() ? nullptr : &it.value();
}

// Copies at most width bytes and writes no terminator, so text is cut silently: a 20-byte serial
// keeps its first 14 bytes. The bytes after the text stay as the caller zeroed them.
void putText(std::uint8_t* dst, std::size_t width, const QByteArray& text)
{
    std::memcpy(dst, text.constData(), std::min<std::size_t>(width, std::size_t(text.size())));
}

// Writes little-endian UTF-16 without the terminator itself; for example, a 510-byte field takes
// at most 254 units. fillDeviceTable zeroes the whole table beforehand.
void putUtf16(std::uint8_t* dst, std::size_t widthBytes, const QString& text)
{
    // Room is always kept for the terminating NUL the reader relies on.
    const std::size_t units = std::min<std::size_t>(widthBytes / 2 - 1, std::size_t(text.size()));
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = text.at(int(i)).unicode();
        dst[2 * i] = std::uint8_t(c & 0xFF);
        dst[2 * i + 1] = std::uint8_t(c >> 8);
    }
}

void putU32(std::uint8_t* dst, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        dst[i] = std::uint8_t(v >> (8 * i));
}

// A null filter admits every device. Otherwise a device must equal one of the 20 (usage, usage
// page) pairs. A device whose usage and page are both zero never passes, so the zero pairs that
// pad a filter admit nothing.
bool passesFilter(const LabDevice& d, const std::uint16_t* filter)
{
    if (!filter)
        return true;
    for (std::size_t i = 0; i < devtable::FilterPairs; ++i) {
        if (filter[2 * i] == d.usage && filter[2 * i + 1] == d.usagePage && (d.usage || d.usagePage))
            return true;
    }
    return false;
}

} // namespace

// An empty path never matches. Among devices sharing a path, the first in lab order that is
// plugged and not in the boot loader wins.
const LabDevice* presentDevice(const Lab& lab, const LabState& state, const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    for (const LabDevice& d : lab.devices) {
        const DeviceState* s = stateOf(state, d.id);
        if (d.path == path && d.plugged && s && !s->bootLoader)
            return &d;
    }
    return nullptr;
}

const LabDevice* bootLoaderDevice(const Lab& lab, const LabState& state, const QString& bootPath)
{
    for (const LabDevice& d : lab.devices) {
        const DeviceState* s = stateOf(state, d.id);
        if (d.plugged && s && s->bootLoader && d.bootPath() == bootPath)
            return &d;
    }
    return nullptr;
}

int fillDeviceTable(const Lab& lab, const LabState& state, std::uint8_t* table, const std::uint16_t* filter)
{
    std::memset(table, 0, devtable::TableSize);
    std::size_t count = 0;
    for (const LabDevice& d : lab.devices) {
        const DeviceState* s = stateOf(state, d.id);
        // Devices are skipped when unplugged, without state, in the boot loader, or filtered out.
        // Once 20 entries are written, the rest are skipped as well, and the returned count is the
        // number of entries written.
        if (count == devtable::MaxEntries || !d.plugged || !s || s->bootLoader || !passesFilter(d, filter))
            continue;
        std::uint8_t* e = table + devtable::EntriesOffset + count * devtable::EntrySize;
        putText(e + devtable::NameOffset, devtable::NameSize, d.name.toUtf8());
        // The identity field is 14 bytes of identity, padded or cut with NULs, then 'V', then two
        // version bytes from the state, 17 in all. For example, identity "AB" with version "10"
        // gives "AB", twelve NULs, then "V10".
        QByteArray identity = d.identity.toUtf8().leftJustified(14, '\0', true);
        identity.append('V');
        identity.append(s->versionNumber.toUtf8().leftJustified(2, '\0', true));
        putText(e + devtable::IdentityOffset, devtable::IdentitySize, identity);
        putText(e + devtable::SerialOffset, devtable::SerialSize, s->serial.toUtf8());
        putU32(e + devtable::VendorIdOffset, d.vendorId);
        putU32(e + devtable::ProductIdOffset, d.productId);
        putUtf16(e + devtable::PathOffset, devtable::PathSize, d.path);
        putUtf16(e + devtable::ProductTextOffset, devtable::ProductTextSize, d.product);
        ++count;
    }
    // The entry count is stored as a little-endian 16-bit value in the first two bytes.
    table[0] = std::uint8_t(count & 0xFF);
    table[1] = std::uint8_t(count >> 8);
    return int(count);
}

// Reports only the first plugged boot-loader device in lab order, even when several are in the
// boot loader.
bool findBootLoader(const Lab& lab, const LabState& state, std::uint8_t* out500)
{
    for (const LabDevice& d : lab.devices) {
        const DeviceState* s = stateOf(state, d.id);
        if (d.plugged && s && s->bootLoader) {
            putUtf16(out500, devtable::BootPathBufferSize, d.bootPath());
            return true;
        }
    }
    return false;
}

bool readAddress(const DeviceState& s, std::uint8_t* buf256, std::uint32_t address, std::uint32_t size)
{
    // The sum is computed in 64 bits so a high address cannot wrap past the check. For example,
    // with 16384 bytes of memory, 8 bytes at 16380 end at 16388 and are refused. Reads are also
    // refused above 240 bytes.
    if (size > devtable::ReadDataMax || quint64(address) + size > quint64(s.memory.size()))
        return false;
    // Header: address and size (32-bit little-endian), then status 0 = read done.
    std::memset(buf256, 0, devtable::ReadHeaderSize);
    putU32(buf256, address);
    putU32(buf256 + 4, size);
    std::memcpy(buf256 + devtable::ReadHeaderSize, s.memory.constData() + address, size);
    return true;
}

bool writeAddress(DeviceState& s, const std::uint8_t* buf, std::uint32_t address, std::uint32_t size)
{
    if (size > devtable::WriteBufferSize || quint64(address) + size > quint64(s.memory.size()))
        return false;
    std::memcpy(s.memory.data() + address, buf, size);
    // landWrite runs on the stored bytes, so a pending corruption lands in device memory and not
    // in the caller's buffer.
    landWrite(s, reinterpret_cast<std::uint8_t*>(s.memory.data()) + address, int(size));
    return true;
}

// Every write is counted, including empty ones. A pending corruption flips the low bit of the
// middle byte once, for example data[2] when count is 5, and is then cleared. An empty write
// leaves the corruption pending.
void landWrite(DeviceState& s, std::uint8_t* data, int count)
{
    ++s.writeCount;
    if (s.corruptNextWrite && count > 0) {
        data[count / 2] ^= 0x01;
        s.corruptNextWrite = false;
    }
}

// Returns the device to its initial state but keeps the reset counts for modes 1 to 3, the write
// and frame counts, and the last verified firmware length and check.
void wipe(const LabDevice& d, DeviceState& s)
{
    DeviceState fresh = initialDeviceState(d);
    fresh.resets[1] = s.resets[1], fresh.resets[2] = s.resets[2], fresh.resets[3] = s.resets[3];
    fresh.writeCount = s.writeCount;
    fresh.frameCount = s.frameCount;
    fresh.firmwareLength = s.firmwareLength;
    fresh.firmwareCheck = s.firmwareCheck;
    s = fresh;
}

bool reset(const LabDevice& d, DeviceState& s, int mode)
{
    // Mode 1 enters the boot loader and discards any earlier update progress. Mode 2 restores
    // memory and properties and drops device properties. Mode 3 restores only the button region.
    // Any other mode changes nothing, is not counted, and returns false.
    switch (mode) {
    case 1:
        s.bootLoader = true;
        s.erased = false;
        s.checkPassed = false;
        s.rom.clear();
        s.updateLog.clear();
        break;
    case 2:
        s.memory = d.initialMemory;
        s.properties = d.initialProperties;
        s.deviceProperties.clear();
        break;
    case 3:
        std::memcpy(s.memory.data() + d.buttonAddress, d.initialMemory.constData() + d.buttonAddress, d.buttonSize);
        break;
    default:
        return false;
    }
    ++s.resets[mode];
    return true;
}

void updateVersion(DeviceState& s, int, int b)
{
    // Only the low byte of b matters, written as two uppercase hex digits, so 0x1A5 gives "A5".
    // The first argument is ignored.
    s.versionNumber = QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

void eraseRom(DeviceState& s)
{
    s.erased = true;
    s.checkPassed = false;
    s.rom.clear();
    // Erasing starts a fresh log, so the log describes only the current update attempt.
    s.updateLog = QStringList { QStringLiteral("erase") };
}

void writeRom(DeviceState& s, const std::uint8_t* block, int count, std::uint32_t offset)
{
    const QString call = QStringLiteral("write %1@%2").arg(count).arg(offset);
    // A write is refused unless the ROM was erased, count is between 0 and 2048, and the block
    // ends inside the 67200-byte area. A refused write changes nothing but the log.
    if (!s.erased || count < 0 || count > int(devtable::WriteBufferSize)
        || quint64(offset) + quint64(count) > devtable::RomAreaSize) {
        s.updateLog.append(call + QStringLiteral(" refused"));
        return;
    }
    // The ROM image grows with zeros up to the end of the block. For example, a 2000-byte image
    // written at 4000 for 2000 bytes grows to 6000, leaving bytes 2000 to 3999 zero. Any accepted
    // write clears an earlier check pass.
    if (s.rom.size() < int(offset) + count)
        s.rom.append(QByteArray(int(offset) + count - s.rom.size(), '\0'));
    std::memcpy(s.rom.data() + offset, block, std::size_t(count));
    s.checkPassed = false;
    s.updateLog.append(call);
}

void checkRom(DeviceState& s, std::uint32_t length, std::uint32_t check)
{
    // The CRC-32 covers only the first length bytes of the written image, and the check can pass
    // only after an erase. A pass records the length and check value, which wipe later keeps.
    s.checkPassed = s.erased && length <= quint32(s.rom.size())
        && fwimage::crc32(reinterpret_cast<const std::uint8_t*>(s.rom.constData()), length) == check;
    if (s.checkPassed)
        s.firmwareLength = length, s.firmwareCheck = check;
    s.updateLog.append(s.checkPassed ? QStringLiteral("check passed") : QStringLiteral("check failed"));
}

void finishUpdateRom(DeviceState& s)
{
    if (!s.checkPassed) {
        // A real boot loader will not start an image it could not verify.
        s.updateLog.append(QStringLiteral("finish refused"));
        return;
    }
    // Leaving the boot loader makes the device reachable again through its normal path. Its memory
    // and properties are left as they were.
    s.bootLoader = false;
    s.erased = false;
    s.checkPassed = false;
    s.rom.clear();
    s.updateLog.append(QStringLiteral("finish"));
}

} // namespace labops
