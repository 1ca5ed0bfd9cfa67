#include "platform/linux/evdev_event_writer.h"

#include <cerrno>
#include <linux/input.h>
#include <unistd.h>

static_assert(KEY_CNT == 0x300, "the held-key bitmap covers every key code");

bool EvdevEventWriter::write(quint16 type, quint16 code, qint32 value)
{
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    // uinput stamps the time itself; a pipe reader sees zero.
    input_event event {};
    event.type = type;
    event.code = code;
    event.value = value;
    ssize_t written;
    do
        written = ::write(fd, &event, sizeof event);
    while (written < 0 && errno == EINTR);
    if (written != ssize_t(sizeof event))
        return false;
    if (type == EV_KEY && code < KeyCount) {
        const quint64 bit = quint64(1) << (code % 64);
        if (value == 0)
            m_held[code / 64].fetch_and(~bit);
        else
            m_held[code / 64].fetch_or(bit);
    }
    return true;
}

bool EvdevEventWriter::sync()
{
    return write(EV_SYN, SYN_REPORT, 0);
}

bool EvdevEventWriter::holds(quint16 code) const
{
    return code < KeyCount && (m_held[code / 64].load() & (quint64(1) << (code % 64)));
}

bool EvdevEventWriter::holdsAnything() const
{
    for (const auto& word : m_held) {
        if (word.load())
            return true;
    }
    return false;
}

bool EvdevEventWriter::releaseAll()
{
    bool ok = true;
    bool any = false;
    for (int word = 0; word < Words; ++word) {
        const quint64 held = m_held[word].exchange(0);
        for (int bit = 0; bit < 64; ++bit) {
            if (held & (quint64(1) << bit)) {
                any = true;
                ok = write(EV_KEY, quint16(word * 64 + bit), 0) && ok;
            }
        }
    }
    return any ? sync() && ok : ok;
}
