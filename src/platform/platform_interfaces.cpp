#include "platform/keyboard_layout.h"
#include "platform/window_finder.h"

// Out of line, so each interface's type information lives in one object file.
WindowFinder::~WindowFinder() = default;
KeyboardLayout::~KeyboardLayout() = default;
