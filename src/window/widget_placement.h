#pragma once

#include "engine/browser_client.h"

// Window placement on Qt top-level widgets.
class WidgetPlacement : public engine::WindowPlacement {
public:
    void moveWindow(QWidget* window, int dx, int dy, int width, int height) override;
    void toggleMinimized(QWidget* window) override;
};
