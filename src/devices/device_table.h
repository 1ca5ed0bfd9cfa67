#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

class DeviceMapData;

// One listed device: the members of its device object, as plain texts. The
// texts share one buffer, so a listing allocates once per device.
class DeviceInfo {
public:
    // Which members the object has: a boot loader "DevicePath" and "Version";
    // a device of the col02 kind all five; a device of the third kind only
    // "Version".
    enum class Kind { BootLoader, Collection02, ThirdKind };

    DeviceInfo() = default;
    DeviceInfo(Kind kind, QStringView devicePath, QStringView sn, QStringView version, QStringView lastVersionNum,
        QStringView krVersion);

    Kind kind() const { return m_kind; }
    // What the device map knows the device by: a boot loader's path, else its "Version".
    QStringView key() const { return m_kind == Kind::BootLoader ? devicePath() : version(); }
    QStringView devicePath() const { return text(0); }
    QStringView sn() const { return text(1); }
    QStringView version() const { return text(2); }
    QStringView lastVersionNum() const { return text(3); }
    QStringView krVersion() const { return text(4); }

    // The device object with the members of its kind.
    QJsonObject toJson() const;

private:
    friend DeviceMapData devicesFromTable(const QByteArray& table);

    // Adds the next text: as it is, or decoded from UTF-8 as QString::fromUtf8 does.
    void append(QStringView text);
    void appendUtf8(const char* bytes, int size);

    QStringView text(int i) const
    {
        const int begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
        return QStringView(m_texts).mid(begin, m_ends[size_t(i)] - begin);
    }

    Kind m_kind = Kind::ThirdKind;
    QString m_texts; // the five texts one after another
    std::array<int, 5> m_ends {}; // where each text ends in m_texts
    int m_filled = 0; // texts added so far
};

// The listed devices in key order (keys compared as QString compares them),
// one per key. A flat list: a listing of 20 devices is a few allocations.
class DeviceMapData {
public:
    using const_iterator = std::vector<DeviceInfo>::const_iterator;

    int size() const { return int(m_devices.size()); }
    bool isEmpty() const { return m_devices.empty(); }
    const_iterator begin() const { return m_devices.begin(); }
    const_iterator end() const { return m_devices.end(); }
    QStringList keys() const;
    // The device under key; null when there is none.
    const DeviceInfo* find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    void reserve(int count) { m_devices.reserve(size_t(count)); }
    // Adds device under its key, replacing a device listed under the same key.
    void insert(DeviceInfo device);

private:
    std::vector<DeviceInfo> m_devices;
};

// Turns a filled device table into the device map (key -> device with
// "DevicePath", "Sn", "Version", "LastVersionNum", "KRVersion"). A table shorter
// than the full size, or a count above 20, never makes it read past the buffer.
DeviceMapData devicesFromTable(const QByteArray& table);
