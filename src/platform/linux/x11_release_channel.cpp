#include "platform/linux/x11_release_channel.h"

#include "platform/linux/x11_display.h"
#include "platform/linux/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/xtestconst.h>
#include <X11/extensions/xtestproto.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

static_assert(sizeof(xXTestFakeInputReq) == sz_xXTestFakeInputReq, "XTest request layout");

X11ReleaseChannel::~X11ReleaseChannel()
{
    if (!m_display)
        return;
    if (m_written.load()) {
        // Xlib did not count the raw requests, so its closing handshake would take the
        // server's next sequence number for a protocol error. Only the socket is closed.
        ::close(m_fd);
        return;
    }
    closeX11Display(m_display);
}

bool X11ReleaseChannel::open()
{
    if (m_display)
        return true;
    int opcode = 0;
    m_display = openX11Display([&opcode](Display* display) {
        int event = 0;
        int error = 0;
        return XQueryExtension(display, XTestExtensionName, &opcode, &event, &error) != False;
    });
    if (!m_display)
        return false;
    m_opcode = std::uint8_t(opcode);
    // Nothing else is ever sent on this connection, so raw requests written later cannot
    // land in the middle of one of Xlib's.
    XSync(m_display, False);
    m_fd = ConnectionNumber(m_display);
    return true;
}

void X11ReleaseChannel::noteKey(int xKeycode, bool down)
{
    if (xKeycode < 0 || xKeycode > 255)
        return;
    const std::uint64_t bit = std::uint64_t(1) << (xKeycode % 64);
    if (down)
        m_keys[xKeycode / 64].fetch_or(bit);
    else
        m_keys[xKeycode / 64].fetch_and(~bit);
}

void X11ReleaseChannel::noteButton(int xButton, bool down)
{
    if (xButton < 1 || xButton > 31)
        return;
    const std::uint32_t bit = std::uint32_t(1) << xButton;
    if (down)
        m_buttons.fetch_or(bit);
    else
        m_buttons.fetch_and(~bit);
}

bool X11ReleaseChannel::holdsAnything() const
{
    for (const auto& word : m_keys) {
        if (word.load() != 0)
            return true;
    }
    return m_buttons.load() != 0;
}

namespace {

// Writes all of data to the non-blocking fd, waiting a little for room; false when it cannot.
bool writeWhole(int fd, const char* data, size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room { fd, POLLOUT, 0 };
            if (::poll(&room, 1, 200) > 0)
                continue;
            return false;
        }
        if (written <= 0)
            return false;
        data += written;
        left -= size_t(written);
    }
    return true;
}

// Reads the 32 bytes of the next reply (or error) from the non-blocking fd, within about timeoutMs.
void awaitReply(int fd, int timeoutMs)
{
    char reply[32];
    size_t got = 0;
    for (int waited = 0; got < sizeof reply && waited < timeoutMs; waited += 50) {
        pollfd ready { fd, POLLIN, 0 };
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(fd, reply + got, sizeof reply - got);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return;
        if (n > 0)
            got += size_t(n);
    }
}

} // namespace

void X11ReleaseChannel::releaseHeld()
{
    if (m_fd < 0)
        return;
    // At most 256 keys and 31 buttons, then one request with a reply: fixed storage on the stack.
    xXTestFakeInputReq requests[256 + 32 + 1];
    int count = 0;
    const auto add = [&](int type, int detail) {
        xXTestFakeInputReq& req = requests[count++];
        std::memset(&req, 0, sizeof req);
        req.reqType = m_opcode;
        req.xtReqType = X_XTestFakeInput;
        req.length = sz_xXTestFakeInputReq / 4;
        req.type = std::uint8_t(type);
        req.detail = std::uint8_t(detail);
    };
    for (int word = 0; word < 4; ++word) {
        const std::uint64_t held = m_keys[word].exchange(0);
        for (int bit = 0; bit < 64; ++bit) {
            if (held & (std::uint64_t(1) << bit))
                add(KeyRelease, word * 64 + bit);
        }
    }
    const std::uint32_t buttons = m_buttons.exchange(0);
    for (int button = 1; button < 32; ++button) {
        if (buttons & (std::uint32_t(1) << button))
            add(ButtonRelease, button);
    }
    if (count == 0)
        return;
    m_written = true;
    // GetInputFocus after the releases: its reply comes once the server has carried them out. Until then
    // this process must not end: its other connections would close with it, and a server that takes
    // those first (the grabs ending) leaves the released keys down (seen under load on Xvfb).
    char* end = reinterpret_cast<char*>(&requests[count]);
    xReq sync {};
    sync.reqType = X_GetInputFocus;
    sync.length = sz_xReq / 4;
    std::memcpy(end, &sync, sz_xReq);
    const char* data = reinterpret_cast<const char*>(requests);
    if (writeWhole(m_fd, data, size_t(end - data) + sz_xReq))
        awaitReply(m_fd, 500);
}

void X11ReleaseChannel::fakeKey(_XDisplay* display, int xKeycode, bool down)
{
    if (down)
        noteKey(xKeycode, true);
    XTestFakeKeyEvent(display, uint(xKeycode), down ? True : False, CurrentTime);
    if (!down)
        noteKey(xKeycode, false);
}

void X11ReleaseChannel::fakeButton(_XDisplay* display, int xButton, bool down)
{
    if (down)
        noteButton(xButton, true);
    XTestFakeButtonEvent(display, uint(xButton), down ? True : False, CurrentTime);
    if (!down)
        noteButton(xButton, false);
}
