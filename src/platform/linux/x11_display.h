#pragma once

#include <functional>

struct _XDisplay;

// X connections of this process are opened and closed one at a time. The key filter, the
// mouse hook and the macro player each use a connection of their own from their own thread,
// but Xlib's extension libraries (XInput2, XTest) keep every connection's record in lists
// shared by the process, set up lazily and not safe to change from two threads at once.

// Makes Xlib safe for threads (done by newer Xlib on its own); before any other Xlib call.
void enableX11Threads();

// Opens the connection named by DISPLAY and runs setUp on it (its extension queries) under
// the same lock; null when either fails.
_XDisplay* openX11Display(const std::function<bool(_XDisplay*)>& setUp = {});

// Closes a connection from openX11Display(); null is allowed.
void closeX11Display(_XDisplay* display);
