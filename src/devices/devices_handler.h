#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <cstdint>
#include <optional>

// One handle on the device library: loads it by path and resolves its exports.
// Each wrapper returns false (or 0) without calling when the library or the
// export is missing. Several handlers on one path share the loaded library,
// which is never unloaded. Buffers are sized by the wrappers, never by callers.
class devices_handler {
public:
    explicit devices_handler(const QString& libraryPath);
    virtual ~devices_handler();
    devices_handler(const devices_handler&) = delete;
    devices_handler& operator=(const devices_handler&) = delete;

    bool isLoaded() const { return m_library.isLoaded(); }
    QString libraryPath() const { return m_library.fileName(); }

    // The boot-loader path (empty when no boot loader answers vidPid).
    QString deviceExist(const QString& vidPid);
    // The 42102-byte device table, zeroed when the export is missing.
    QByteArray dcDevices();
    bool reset(const QString& path, std::uint8_t mode);
    // Reads into a zeroed 256-byte buffer, which is returned whatever the library answered.
    QByteArray readAddress(const QString& path, std::uint32_t address, std::uint32_t size, bool* ok = nullptr);
    // data is copied into a zeroed 2048-byte buffer; false when it does not fit.
    bool writeAddress(const QString& path, const QByteArray& data, std::uint32_t address, std::uint32_t size);
    bool writeProperty(const QString& path, const QByteArray& data, std::uint8_t property, int count);
    // The property's bytes as the device holds them (at most 2048); nothing when the export is missing
    // or the device refused the read.
    std::optional<QByteArray> readProperty(const QString& path, std::uint8_t property);
    bool writeDeviceProperty(const QString& path, const QByteArray& data, std::uint8_t property, int length);
    bool notifyRgbDevice(const QString& path, const QByteArray& frame1024);

    // Firmware calls; the exports return nothing, so true means "called".
    bool hasBootLoader() const { return m_bootLoader != nullptr; }
    bool eraseRom(const QString& bootPath);
    bool writeRom(const QString& bootPath, const QByteArray& block, int count, std::uint32_t offset);
    bool checkRom(const QString& bootPath, std::uint32_t length, std::uint32_t check);
    bool finishUpdateRom(const QString& bootPath);
    bool updateVersion(const QString& path, int a, int b);

private:
    using DeviceExistFn = int (*)(const char16_t*, std::uint8_t*);
    using DcDevicesFn = int (*)(std::uint8_t*, const std::uint16_t*);
    using PathBufIntFn = int (*)(const char16_t*, std::uint8_t*, int);
    using ResetFn = int (*)(const char16_t*, std::uint8_t, std::uint8_t);
    using ReadAddressFn = int (*)(const char16_t*, std::uint8_t*, std::uint32_t, std::uint32_t);
    using WriteAddressFn = int (*)(const char16_t*, const std::uint8_t*, std::uint32_t, std::uint32_t);
    using ReadPropertyFn = int (*)(const char16_t*, std::uint8_t*, std::uint8_t, int);
    using WritePropertyFn = int (*)(const char16_t*, const std::uint8_t*, std::uint8_t, int);
    using PathFn = int (*)(const char16_t*);
    using UpdateVersionFn = void (*)(const char16_t*, int, int);
    using CheckRomFn = void (*)(const char16_t*, std::uint32_t, std::uint32_t);
    using VoidPathFn = void (*)(const char16_t*);
    using NotifyRgbFn = int (*)(const char16_t*, const std::uint8_t*, int);
    using WriteRomFn = void (*)(const char16_t*, const std::uint8_t*, int, std::uint32_t);
    using OpenFn = int (*)(int, int);
    using CloseFn = void (*)(int);
    using WriteDevicePropertyFn = int (*)(const char16_t*, const std::uint8_t*, std::uint8_t, int, std::uint16_t);

    template <typename T> void resolve(T* entry, const char* name);

    QLibrary m_library;
    DeviceExistFn m_deviceExist = nullptr;
    DcDevicesFn m_dcDevices = nullptr;
    PathBufIntFn m_deviceData = nullptr;
    ResetFn m_reset = nullptr;
    PathBufIntFn m_notify = nullptr;
    ReadAddressFn m_readAddress = nullptr;
    WriteAddressFn m_writeAddress = nullptr;
    ReadPropertyFn m_readProperty = nullptr;
    WritePropertyFn m_writeProperty = nullptr;
    PathFn m_bootLoader = nullptr;
    UpdateVersionFn m_updateVersion = nullptr;
    CheckRomFn m_checkRom = nullptr;
    VoidPathFn m_eraseRom = nullptr;
    NotifyRgbFn m_notifyRgb = nullptr;
    WriteRomFn m_writeRom = nullptr;
    OpenFn m_openVidPid = nullptr;
    CloseFn m_closeHandler = nullptr;
    VoidPathFn m_finishUpdateRom = nullptr;
    WriteDevicePropertyFn m_writeDeviceProperty = nullptr;
};
