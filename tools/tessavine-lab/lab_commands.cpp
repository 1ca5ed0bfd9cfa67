/*
 * Carries out one tessavine-lab command against a lab file and returns its exit status.
 * runLabCommand first loads the lab through LabStore, so a lab the store refuses stops every verb,
 * even check; it then dispatches on the first word. Plug, unplug and focus change the lab file
 * itself through editLabFile, which rewrites the top-level JSON object and replaces the file
 * whole. Wipe, corrupt-next-write, poke and poke-property change device state through
 * store.modify, and the remaining verbs only read from the store and print. Each path ends with 0,
 * or with 1 after a message on err.
 */
#include "lab_commands.h"

#include "lab_operations.h"
#include "lab_store.h"
#include "window/files/file_open.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <functional>

namespace {

// Prints rows of up to 16 bytes, each row headed by its 8-digit hex address counted from base. For
// example, 20 bytes at base 0x100 give a row 00000100 with 16 bytes and a row 00000110 with 4. An
// empty array prints nothing.
void hexDump(QTextStream& out, const QByteArray& bytes, quint32 base)
{
    for (int row = 0; row < bytes.size(); row += 16) {
        out << QStringLiteral("%1 ").arg(base + quint32(row), 8, 16, QLatin1Char('0'));
        for (int i = row; i < qMin(row + 16, bytes.size()); ++i)
            out << QStringLiteral(" %1").arg(quint8(bytes.at(i)), 2, 16, QLatin1Char('0'));
        out << '\n';
    }
}

// Changes the lab file's top-level object, keeping the rest of the file as written; the file is
// replaced whole, so a client watching it never reads half of it. edit answers false (having said why).
int editLabFile(const QString& labPath, QTextStream& err, const std::function<bool(QJsonObject&)>& edit)
{
    // The read is capped at kLabFileMaxBytes; a larger or unreadable file stops the edit before
    // anything is written.
    const files::FileRead file = files::readRegularFile(labPath, kLabFileMaxBytes);
    if (!file.ok()) {
        err << "tessavine-lab: cannot read " << file.error << '\n';
        return 1;
    }
    QJsonObject root = QJsonDocument::fromJson(file.bytes).object();
    if (!edit(root))
        return 1;
    QSaveFile out(labPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0 || !out.commit()) {
        err << "tessavine-lab: cannot write " << labPath << '\n';
        return 1;
    }
    return 0;
}

// Sets "plugged" of one device.
int setPlugged(const QString& labPath, const QString& id, bool plugged, QTextStream& err)
{
    return editLabFile(labPath, err, [&](QJsonObject& root) {
        // The devices array is a copy, so it is changed here and inserted back into root once a
        // device has matched.
        QJsonArray devices = root.value(QLatin1String("devices")).toArray();
        bool found = false;
        for (int i = 0; i < devices.size(); ++i) {
            QJsonObject device = devices.at(i).toObject();
            // Every device carrying the id is changed, not only the first one; found tells whether
            // any matched at all.
            if (device.value(QLatin1String("id")).toString() == id) {
                device.insert(QStringLiteral("plugged"), plugged);
                devices.replace(i, device);
                found = true;
            }
        }
        if (!found) {
            err << "tessavine-lab: no device " << id << " in the lab\n";
            return false;
        }
        root.insert(QStringLiteral("devices"), devices);
        return true;
    });
}

// Brings a window of program to the front, as the console sees it ("" for no window).
int setActiveProgram(const QString& labPath, const QStringList& command, QTextStream& err)
{
    // value(1) gives "" when no PROGRAM was given, and the size check demands exactly one argument
    // after the verb.
    const QString program = command.value(1);
    if (command.size() != 2 || !isProgramFileName(program)) {
        err << "tessavine-lab: focus needs PROGRAM, an executable's file name (no \"/\"), or \"\" for no window\n";
        return 1;
    }
    return editLabFile(labPath, err, [&](QJsonObject& root) {
        // An empty program removes the key instead of storing an empty string.
        if (program.isEmpty())
            root.remove(QStringLiteral("activeProgram"));
        else
            root.insert(QStringLiteral("activeProgram"), program);
        return true;
    });
}

} // namespace

int runLabCommand(const QString& labPath, const QStringList& command, QTextStream& out, QTextStream& err)
{
    LabStore store(labPath);
    // refresh must succeed before any verb runs, which is why check needs nothing more than the
    // device count.
    if (!store.refresh()) {
        err << "tessavine-lab: lab " << labPath << " refused: " << store.error() << '\n';
        return 1;
    }
    const QString verb = command.value(0);
    if (verb == QLatin1String("check")) {
        out << "lab " << labPath << ": " << store.lab().devices.size() << " devices\n";
        return 0;
    }
    if (verb == QLatin1String("focus"))
        return setActiveProgram(labPath, command, err);
    if (verb == QLatin1String("list")) {
        for (const LabDevice& d : store.lab().devices) {
            // value() gives a default DeviceState for a device with no recorded state, so such a
            // device still gets a row.
            const DeviceState s = store.state().devices.value(d.id);
            out << d.id << '\t' << labKindName(d.kind) << '\t' << (d.plugged ? "plugged" : "unplugged")
                << (s.bootLoader ? "\tboot-loader" : "") << "\tversion " << s.versionNumber << "\tserial " << s.serial
                << "\tframes " << s.frameCount << '\t' << d.path << '\n';
        }
        return 0;
    }
    const QString id = command.value(1);
    // Every verb from here on needs a device id; an empty or unknown id gets its own message.
    const LabDevice* device = store.lab().find(id);
    if (!device) {
        err << "tessavine-lab: "
            << (id.isEmpty() ? QStringLiteral("a device id is needed") : QStringLiteral("no device ") + id) << '\n';
        return 1;
    }
    // This state is read before any modify and gives poke and memory the memory size they check
    // against.
    const DeviceState state = store.state().devices.value(id);
    if (verb == QLatin1String("plug") || verb == QLatin1String("unplug"))
        return setPlugged(labPath, id, verb == QLatin1String("plug"), err);
    if (verb == QLatin1String("wipe") || verb == QLatin1String("corrupt-next-write")) {
        const bool wipe = verb == QLatin1String("wipe");
        // The lambda looks the device up again in the lab it is handed and answers false when it
        // is not there.
        const bool saved = store.modify([&](const Lab& lab, LabState& labState) {
            const LabDevice* d = lab.find(id);
            if (!d)
                return false;
            // operator[] creates a state entry for the device if it has none yet.
            DeviceState& s = labState.devices[id];
            if (wipe)
                labops::wipe(*d, s);
            else
                s.corruptNextWrite = true;
            return true;
        });
        if (!saved) {
            err << "tessavine-lab: cannot change the state of " << id << " (" << store.statePath() << ")\n";
            return 1;
        }
        return 0;
    }
    if (verb == QLatin1String("poke")) {
        // Changes memory behind the client's back, as another program or a device fault would.
        bool okAddress = false;
        // ADDRESS is parsed as hex. The bounds are summed in 64 bits so they cannot wrap: address
        // FFFFFFFF plus 2 bytes gives 0x100000001, which exceeds any memory size and is refused.
        const quint32 address = command.value(2).toUInt(&okAddress, 16);
        const auto bytes = parseHexBytes(command.value(3));
        if (!okAddress || !bytes || bytes->isEmpty()
            || quint64(address) + quint64(bytes->size()) > quint64(state.memory.size())) {
            err << "tessavine-lab: poke needs ADDRESS (hex) and BYTES (\"0A,FF\") inside the device's "
                << state.memory.size() << " bytes\n";
            return 1;
        }
        const bool saved = store.modify([&](const Lab&, LabState& labState) {
            // replace overwrites exactly that many bytes at address, so the memory keeps its
            // length.
            labState.devices[id].memory.replace(int(address), bytes->size(), *bytes);
            return true;
        });
        if (!saved) {
            err << "tessavine-lab: cannot change the state of " << id << '\n';
            return 1;
        }
        return 0;
    }
    if (verb == QLatin1String("poke-property")) {
        // A setting changed behind the client's back, as the device's own buttons or another program would.
        bool okProperty = false;
        const int property = command.value(2).toInt(&okProperty);
        const auto bytes = parseHexBytes(command.value(3));
        // PROPERTY is decimal from 0 to 255, and BYTES must hold from 1 to 2048 bytes.
        if (!okProperty || property < 0 || property > 255 || !bytes || bytes->isEmpty() || bytes->size() > 2048) {
            err << "tessavine-lab: poke-property needs PROPERTY (0-255) and BYTES (\"0A,FF\", 1 to 2048 of them)\n";
            return 1;
        }
        const bool saved = store.modify([&](const Lab&, LabState& labState) {
            // insert replaces any earlier value of the same property.
            labState.devices[id].properties.insert(property, *bytes);
            return true;
        });
        if (!saved) {
            err << "tessavine-lab: cannot change the state of " << id << '\n';
            return 1;
        }
        return 0;
    }
    if (verb == QLatin1String("memory")) {
        bool okAddress = true, okSize = true;
        // The address defaults to 0 and the size to 256, and SIZE is decimal while ADDRESS is hex:
        // "memory ID 100 20" dumps 20 bytes from 0x100. With the defaults, a device with under 256
        // bytes needs an explicit SIZE.
        const quint32 address = command.size() > 2 ? command.at(2).toUInt(&okAddress, 16) : 0;
        const int size = command.size() > 3 ? command.at(3).toInt(&okSize) : 256;
        if (!okAddress || !okSize || size < 0 || quint64(address) + quint64(size) > quint64(state.memory.size())) {
            err << "tessavine-lab: region outside the device's " << state.memory.size() << " bytes\n";
            return 1;
        }
        hexDump(out, state.memory.mid(int(address), size), address);
        return 0;
    }
    if (verb == QLatin1String("frame")) {
        out << "frames " << state.frameCount << '\n';
        // The last frame is dumped with addresses counted from 0.
        hexDump(out, state.lastFrame, 0);
        return 0;
    }
    if (verb == QLatin1String("show")) {
        // Reset counts are printed for indices 1, 2 and 3 of resets.
        out << "id " << id << "\nversion " << state.versionNumber << "\nserial " << state.serial << "\nboot-loader "
            << (state.bootLoader ? "yes" : "no") << "\nfirmware length " << state.firmwareLength << " check "
            << QString::number(state.firmwareCheck, 16) << "\nresets " << state.resets[1] << ' ' << state.resets[2]
            << ' ' << state.resets[3] << "\nframes " << state.frameCount << "\nwrites " << state.writeCount << '\n';
        for (auto it = state.properties.begin(); it != state.properties.end(); ++it)
            out << "property " << it.key() << ' ' << it.value().toHex(',') << '\n';
        for (auto it = state.deviceProperties.begin(); it != state.deviceProperties.end(); ++it)
            out << "device property " << it.key() << ' ' << it.value().toHex(',') << '\n';
        for (const QString& line : state.updateLog)
            out << "update " << line << '\n';
        return 0;
    }
    // An unknown verb gets here only after its second word named a known device; otherwise the id
    // message is printed instead.
    err << "tessavine-lab: unknown command " << verb << '\n';
    return 1;
}
