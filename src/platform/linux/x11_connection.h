#pragma once

#include <memory>

struct _XDisplay;

// One connection to the X server named by DISPLAY, opened on first use.
// Null without a display; every backend using it then reports failure.
class X11Connection {
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display();

private:
    _XDisplay* m_display = nullptr;
    bool m_tried = false;
};
