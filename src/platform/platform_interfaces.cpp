#include "platform/file_dialogs.h"
#include "platform/keyboard_layout.h"
#include "platform/mouse_hook.h"
#include "platform/process_launcher.h"
#include "platform/window_finder.h"

// Out of line, so each interface's type information lives in one object file.
WindowFinder::~WindowFinder() = default;
KeyboardLayout::~KeyboardLayout() = default;
FileDialogs::~FileDialogs() = default;
ProcessLauncher::~ProcessLauncher() = default;
MouseHook::~MouseHook() = default;
