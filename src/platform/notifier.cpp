#include "platform/notifier.h"

// Anchors the interface's vtable in this library.
Notifier::~Notifier() = default;
