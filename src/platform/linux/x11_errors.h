#pragma once

// Xlib's default error handler ends the process on any failed request. The input backends
// send requests that may fail for reasons outside their control (a device unplugged between
// listing and grabbing it): such a request must only fail. Installs, once per process, a
// handler that writes the error to standard error and goes on.
void installNonFatalX11ErrorHandler();
