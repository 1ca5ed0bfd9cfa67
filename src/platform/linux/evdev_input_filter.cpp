#include "platform/linux/evdev_input_filter.h"

#include "platform/linux/uinput_virtual_input.h"

#include <QDir>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace {

constexpr const char* InputFolder = "/dev/input";

QStringList eventDevices()
{
    QStringList paths;
    const QDir folder(QString::fromLatin1(InputFolder));
    for (const QString& name : folder.entryList({ QStringLiteral("event*") }, QDir::System, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

bool isMouse(const libevdev* d)
{
    return libevdev_has_event_code(d, EV_REL, REL_X) && libevdev_has_event_code(d, EV_REL, REL_Y)
        && libevdev_has_event_code(d, EV_KEY, BTN_LEFT);
}

bool isKeyboard(const libevdev* d)
{
    return libevdev_has_event_code(d, EV_KEY, KEY_A) && libevdev_has_event_code(d, EV_KEY, KEY_SPACE);
}

} // namespace

EvdevInputFilter::EvdevInputFilter() = default;

EvdevInputFilter::~EvdevInputFilter()
{
    close();
    releaseDevices();
}

bool EvdevInputFilter::available()
{
    if (!UinputVirtualInput::available())
        return false;
    for (const QString& path : eventDevices()) {
        if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
            return true;
    }
    return false;
}

bool EvdevInputFilter::open()
{
    close();
    releaseDevices();
    m_core = std::make_unique<EvdevFilterCore>();
    int keyboards = 0;
    int mice = 0;
    for (const QString& path : eventDevices()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        Device device;
        device.fd = fd;
        if (libevdev_new_from_fd(fd, &device.evdev) != 0) {
            ::close(fd);
            continue;
        }
        const QString name = QString::fromUtf8(libevdev_get_name(device.evdev));
        const bool mouse = isMouse(device.evdev);
        const bool keyboard = !mouse && isKeyboard(device.evdev);
        const bool room = mouse ? mice < 10 : keyboards < 10;
        // Our own devices, twins included (they carry the grabbed device's name but sit on the virtual bus).
        const bool ours
            = name.contains(QLatin1String("tessavinevd")) || libevdev_get_id_bustype(device.evdev) == BUS_VIRTUAL;
        if ((!mouse && !keyboard) || !room || ours || libevdev_grab(device.evdev, LIBEVDEV_GRAB) != 0) {
            libevdev_free(device.evdev);
            ::close(fd);
            continue;
        }
        // The twin is made from the grabbed device, so it has the same keys, buttons and axes.
        libevdev_set_id_bustype(device.evdev, BUS_VIRTUAL);
        if (libevdev_uinput_create_from_device(device.evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device.twin) != 0) {
            libevdev_grab(device.evdev, LIBEVDEV_UNGRAB);
            libevdev_free(device.evdev);
            ::close(fd);
            continue;
        }
        const int number = mouse ? 11 + mice++ : 1 + keyboards++;
        m_core->addSource(number, mouse ? EvdevStrokeTranslator::Kind::Mouse : EvdevStrokeTranslator::Kind::Keyboard,
            name, fd, libevdev_uinput_get_fd(device.twin));
        m_devices.push_back(device);
    }
    return !m_devices.empty();
}

bool EvdevInputFilter::receive(InputStroke* stroke)
{
    return m_core && m_core->receive(stroke);
}

bool EvdevInputFilter::send(const InputStroke& stroke)
{
    return m_core && m_core->send(stroke);
}

void EvdevInputFilter::close()
{
    if (!m_core)
        return;
    m_core->wake();
    m_core->releaseNow();
    for (const Device& device : m_devices)
        libevdev_grab(device.evdev, LIBEVDEV_UNGRAB);
}

void EvdevInputFilter::releaseNow()
{
    if (m_core)
        m_core->releaseNow();
}

void EvdevInputFilter::releaseDevices()
{
    // The core reads these descriptors: it goes first.
    m_core.reset();
    for (const Device& device : m_devices) {
        libevdev_uinput_destroy(device.twin);
        libevdev_free(device.evdev);
        ::close(device.fd);
    }
    m_devices.clear();
}
