#include "platform/linux/x11_errors.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>

namespace {

int reportError(Display*, XErrorEvent* error)
{
    std::fprintf(stderr, "tessavine: X error %d on request %d.%d\n", int(error->error_code), int(error->request_code),
        int(error->minor_code));
    return 0;
}

} // namespace

void installNonFatalX11ErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(reportError); });
}
