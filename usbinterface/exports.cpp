// The 19 exports over the lab named by TESSAVINE_LAB (else the bundled default
// lab beside this library). One mutex serialises the calls of this process;
// the state file's lock serialises writers across processes.
#include "device_table_layout.h"
#include "lab_operations.h"
#include "lab_store.h"
#include "real_devices.h"
#include "usbinterface.h"

#include <QFileInfo>
#include <QString>

#include <dlfcn.h>
#include <memory>
#include <mutex>

namespace {

// Serialises every export's access to the cached store within this process. Both withLab and
// changeDevice take it before calling store(), which requires it to be held.
std::mutex g_mutex;
// This is the single cached store. store() replaces it whenever the lab path changes, so a
// reference from one call must not be used after the lock is released.
std::unique_ptr<LabStore> g_store;

// Asks dladdr for the file that holds dcDevices, which is this library, and names
// lab/default-lab.json beside it. Returns an empty path when dladdr cannot tell.
QString defaultLabPath()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&dcDevices), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/lab/default-lab.json");
}

// Caller holds g_mutex. The variable is read on every call so that a process
// (a test, the lab tool) can move between labs.
LabStore& store()
{
    QString path = qEnvironmentVariable("TESSAVINE_LAB");
    if (path.isEmpty())
        path = defaultLabPath();
    // Rebuilding only on a path change keeps the loaded store across calls. For example, setting
    // TESSAVINE_LAB between two calls makes the second call build a new LabStore and drop the old
    // one.
    if (!g_store || g_store->labPath() != path)
        g_store = std::make_unique<LabStore>(path);
    return *g_store;
}

QString text(const u16char* p)
{
    // A null path becomes an empty text, which presentDevice never matches.
    return p ? QString::fromUtf16(p) : QString();
}

// Gives read access only: it calls refresh, passes the lab and state to read, returns its result,
// and saves nothing.
template <typename F> int withLab(F read)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    LabStore& s = store();
    s.refresh();
    return read(s.lab(), s.state());
}

// change(lab, deviceState) on the present device at path; saved when it returns nonzero.
template <typename F> int changeDevice(const u16char* path, bool bootLoader, F change)
{
    // The path is converted before the lock is taken, so the conversion does not hold up other
    // calls.
    const QString p = text(path);
    std::lock_guard<std::mutex> guard(g_mutex);
    int result = 0;
    const bool saved = store().modify([&](const Lab& lab, LabState& state) {
        const LabDevice* d
            = bootLoader ? labops::bootLoaderDevice(lab, state, p) : labops::presentDevice(lab, state, p);
        if (!d)
            return false;
        // The device was found only because it has a state entry, so indexing here does not add
        // one.
        result = change(*d, state.devices[d->id]);
        return result != 0;
    });
    // When modify returns false, the export reports 0, whatever change returned.
    return saved ? result : 0;
}

} // namespace

extern "C" {

int DeviceExist(const u16char* vidPid, uint8_t* out500)
{
    // Only a vid/pid text containing "pid_ff12", in any letter case, is looked up. Anything else
    // returns 0 without taking the lock.
    if (!out500 || !text(vidPid).contains(QLatin1String("pid_ff12"), Qt::CaseInsensitive))
        return 0;
    return withLab(
        [&](const Lab& lab, const LabState& state) { return int(labops::findBootLoader(lab, state, out500)); });
}

int dcDevices(uint8_t* table42102, const uint16_t* filter40)
{
    if (!table42102)
        return 0;
    return withLab([&](const Lab& lab, const LabState& state) {
        if (!lab.realDevices)
            return labops::fillDeviceTable(lab, state, table42102, filter40);
        // Real devices go into copies of the lab and state, so they never reach the saved state.
        // They come after the lab's own devices and so only fill entries left under the 20-entry
        // limit.
        Lab all = lab;
        LabState allStates = state;
        for (const LabDevice& d : realDevices()) {
            all.devices.append(d);
            allStates.devices.insert(d.id, initialDeviceState(d));
        }
        return labops::fillDeviceTable(all, allStates, table42102, filter40);
    });
}

int DeviceData(const u16char*, uint8_t*, int)
{
    return 0; // the devices send no data reports in the lab
}

int Reset(const u16char* path, uint8_t mode, uint8_t)
{
    // Only modes 1 to 3 are accepted. Any other mode returns 0 and saves nothing.
    return changeDevice(
        path, false, [&](const LabDevice& d, DeviceState& s) { return int(labops::reset(d, s, mode)); });
}

int Notify(const u16char*, uint8_t*, int)
{
    return 0;
}

int dcReadAddress(const u16char* path, uint8_t* buf256, uint32_t address, uint32_t size)
{
#ifdef TESSAVINE_LAB_NO_READS
    // Built as a library that implements no reads, as a device library may.
    return 0;
#endif
    if (!buf256)
        return 0;
    const QString p = text(path);
    return withLab([&](const Lab& lab, const LabState& state) {
        const LabDevice* d = labops::presentDevice(lab, state, p);
        // Returns 1 only when the requested span fits the device's memory and the 240-byte data
        // limit.
        return d ? int(labops::readAddress(state.devices.value(d->id), buf256, address, size)) : 0;
    });
}

int dcWriteAddress(const u16char* path, const uint8_t* buf2048, uint32_t address, uint32_t size)
{
    if (!buf2048)
        return 0;
    return changeDevice(path, false,
        [&](const LabDevice&, DeviceState& s) { return int(labops::writeAddress(s, buf2048, address, size)); });
}

int dcReadProperty(const u16char* path, uint8_t* buf, uint8_t property, int size)
{
#ifdef TESSAVINE_LAB_NO_READS
    return 0;
#endif
    if (!buf || size <= 0)
        return 0;
    const QString p = text(path);
    return withLab([&](const Lab& lab, const LabState& state) {
        const LabDevice* d = labops::presentDevice(lab, state, p);
        if (!d)
            return 0;
        // A property never set reads as empty and returns 0. Otherwise at most size bytes are
        // copied, and the count copied is returned.
        const QByteArray value = state.devices.value(d->id).properties.value(property);
        const int n = qMin(size, value.size());
        std::copy(value.constBegin(), value.constBegin() + n, buf);
        return n;
    });
}

int dcWriteProperty(const u16char* path, const uint8_t* buf2048, uint8_t property, int count)
{
    // A count of 0 is allowed; it stores an empty property and still counts as a write.
    if (!buf2048 || count < 0 || count > int(devtable::WriteBufferSize))
        return 0;
    return changeDevice(path, false, [&](const LabDevice&, DeviceState& s) {
        // The copy is made first so that a pending corruption changes the stored value and not the
        // caller's buffer.
        QByteArray value(reinterpret_cast<const char*>(buf2048), count);
        labops::landWrite(s, reinterpret_cast<std::uint8_t*>(value.data()), value.size());
        s.properties.insert(property, value);
        return 1;
    });
}

int BootLoader(const u16char* path)
{
    // Mode 1 moves the device into the boot loader. From then on only its boot path finds it, and
    // its normal path does not.
    return Reset(path, 1, 0);
}

void UpdateVersion(const u16char* path, int a, int b)
{
    // The change is always saved when the device is present. Only the low byte of the last
    // argument sets the version.
    changeDevice(path, false, [&](const LabDevice&, DeviceState& s) {
        labops::updateVersion(s, a, b);
        return 1;
    });
}

void CheckRom(const u16char* bootPath, uint32_t length, uint32_t check)
{
    // The device is looked up by boot path. A failed check is saved as well, and it leaves
    // finishUpdateRom refusing.
    changeDevice(bootPath, true, [&](const LabDevice&, DeviceState& s) {
        labops::checkRom(s, length, check);
        return 1;
    });
}

void EraseRom(const u16char* bootPath)
{
    changeDevice(bootPath, true, [&](const LabDevice&, DeviceState& s) {
        labops::eraseRom(s);
        return 1;
    });
}

int dcNotifyRGBDevice(const u16char* path, const uint8_t* frame, int size)
{
    if (!frame || size <= 0 || size > int(devtable::WriteBufferSize))
        return 0;
    return changeDevice(path, false, [&](const LabDevice&, DeviceState& s) {
        // Only the most recent frame is kept, together with a running count of frames.
        s.lastFrame = QByteArray(reinterpret_cast<const char*>(frame), size);
        ++s.frameCount;
        return 1;
    });
}

void WriteRom(const u16char* bootPath, const uint8_t* block2048, int count, uint32_t offset)
{
    if (!block2048)
        return;
    // A block that writeRom refuses is still saved, because the refusal is recorded in the update
    // log.
    changeDevice(bootPath, true, [&](const LabDevice&, DeviceState& s) {
        labops::writeRom(s, block2048, count, offset);
        return 1;
    });
}

int Open_vidpid(int, int)
{
    return 0; // no raw handles in the lab
}

// There are no handles to close.
void ColseHandler(int) { }

void FinishUpdateRom(const u16char* bootPath)
{
    changeDevice(bootPath, true, [&](const LabDevice&, DeviceState& s) {
        labops::finishUpdateRom(s);
        return 1;
    });
}

int dcWriteDeviceProperty(const u16char* path, const uint8_t* buf2048, uint8_t property, int length, uint16_t tag)
{
    // Any tag other than 0x1016 returns 0 without touching the lab.
    if (!buf2048 || tag != 0x1016 || length < 0 || length > int(devtable::WriteBufferSize))
        return 0;
    return changeDevice(path, false, [&](const LabDevice&, DeviceState& s) {
        QByteArray value(reinterpret_cast<const char*>(buf2048), length);
        labops::landWrite(s, reinterpret_cast<std::uint8_t*>(value.data()), value.size());
        s.deviceProperties.insert(property, value);
        // The new text appears in the next dcDevices table, cut to 14 bytes there.
        if (property == 3) // the serial-number text the table reports
            s.serial = QString::fromUtf8(value);
        return 1;
    });
}

} // extern "C"
