/*
 * Applies placement to Qt widgets: a move is a relative offset plus an absolute size, minimise
 * toggles with normal, and a null window is ignored.
 */
#include "window/widget_placement.h"

#include <QWidget>

void WidgetPlacement::moveWindow(QWidget* window, int dx, int dy, int width, int height)
{
    if (!window)
        return;
    window->move(window->pos() + QPoint(dx, dy));
    window->resize(width, height);
}

void WidgetPlacement::toggleMinimized(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->showMinimized();
}
