#include "platform/linux/evdev_input_filter.h"

#include "platform/linux/uinput_virtual_input.h"

#include <QFile>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace {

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

EvdevInputFilter::EvdevInputFilter(const QString& inputFolder)
    : m_folder(inputFolder)
{
}

EvdevInputFilter::~EvdevInputFilter()
{
    close();
    releaseDevices();
}

bool EvdevInputFilter::available()
{
    if (!UinputVirtualInput::available())
        return false;
    for (const QString& path : eventNodes(m_folder)) {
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
    // Watched before the first look, so that a device plugged in meanwhile is not missed.
    m_watch = std::make_unique<InputFolderWatch>(m_folder);
    m_core->setWatch(m_watch->fd(), [this] { takeAnnounced(); });
    m_core->setDropHandler([this](int number) { letGo(number); });
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
    }
    for (const QString& path : eventNodes(m_folder))
        take(path);
    const std::lock_guard<std::mutex> lock(m_mutex);
    return !m_devices.empty();
}

void EvdevInputFilter::takeAnnounced()
{
    for (const QString& path : m_watch->takeAnnounced()) {
        if (take(path))
            m_watch->settle(path);
    }
}

bool EvdevInputFilter::take(const QString& path)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return true;
    for (const Device& held : m_devices) {
        if (held.path == path)
            return true;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    Device device;
    device.path = path;
    device.fd = fd;
    if (libevdev_new_from_fd(fd, &device.evdev) != 0) {
        ::close(fd);
        return false;
    }
    const QString name = QString::fromUtf8(libevdev_get_name(device.evdev));
    const bool mouse = isMouse(device.evdev);
    const bool keyboard = !mouse && isKeyboard(device.evdev);
    const auto kind = mouse ? EvdevStrokeTranslator::Kind::Mouse : EvdevStrokeTranslator::Kind::Keyboard;
    device.number = m_core->freeNumber(kind);
    // Our own devices, twins included (they carry the grabbed device's name but sit on the virtual bus).
    const bool ours
        = name.contains(QLatin1String("tessavinevd")) || libevdev_get_id_bustype(device.evdev) == BUS_VIRTUAL;
    if ((!mouse && !keyboard) || device.number == 0 || ours || libevdev_grab(device.evdev, LIBEVDEV_GRAB) != 0) {
        libevdev_free(device.evdev);
        ::close(fd);
        return true;
    }
    // The twin is made from the grabbed device, so it has the same keys, buttons and axes.
    libevdev_set_id_bustype(device.evdev, BUS_VIRTUAL);
    if (libevdev_uinput_create_from_device(device.evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device.twin) != 0) {
        libevdev_grab(device.evdev, LIBEVDEV_UNGRAB);
        libevdev_free(device.evdev);
        ::close(fd);
        return true;
    }
    m_core->addSource(device.number, kind, name, fd, libevdev_uinput_get_fd(device.twin));
    m_devices.push_back(device);
    noteTakenDevices();
    return true;
}

void EvdevInputFilter::noteTakenDevices()
{
    QStringList names;
    if (!m_closed) {
        for (const Device& device : m_devices)
            names << QString::fromUtf8(libevdev_get_name(device.evdev));
    }
    setTakenDevices(names);
}

void EvdevInputFilter::letGo(int number)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->number == number) {
            libevdev_grab(it->evdev, LIBEVDEV_UNGRAB);
            libevdev_uinput_destroy(it->twin);
            libevdev_free(it->evdev);
            ::close(it->fd);
            m_devices.erase(it);
            noteTakenDevices();
            return;
        }
    }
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
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    for (const Device& device : m_devices)
        libevdev_grab(device.evdev, LIBEVDEV_UNGRAB);
    noteTakenDevices();
}

void EvdevInputFilter::releaseNow()
{
    if (m_core)
        m_core->releaseNow();
}

void EvdevInputFilter::releaseDevices()
{
    // The core reads these descriptors and calls back into this filter: it goes first.
    m_core.reset();
    m_watch.reset();
    for (const Device& device : m_devices) {
        libevdev_uinput_destroy(device.twin);
        libevdev_free(device.evdev);
        ::close(device.fd);
    }
    m_devices.clear();
}
