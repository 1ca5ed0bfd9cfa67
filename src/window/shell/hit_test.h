#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

// Where a point falls on the frameless main window, as the window's area codes:
// 1, 2 client; 3, 4 caption (moves the window); 5 top, 6 top-right, 7 right,
// 8 bottom-right, 9 bottom, 10 bottom-left, 11 left, 12 top-left edge (resize
// from there); 0 nothing. Pure functions: no widget, no screen.
namespace shell {

enum Area {
    AreaNone = 0,
    AreaClient = 1,
    AreaCaption = 3,
    AreaTop = 5,
    AreaTopRight = 6,
    AreaRight = 7,
    AreaBottomRight = 8,
    AreaBottom = 9,
    AreaBottomLeft = 10,
    AreaLeft = 11,
    AreaTopLeft = 12,
};

// What the shell does with a press in an area.
struct AreaAction {
    enum Kind { Nothing, Client, Move, Resize } kind = Nothing;
    Qt::Edges edges; // for Resize
    bool operator==(const AreaAction& other) const { return kind == other.kind && edges == other.edges; }
};

// Area code of point (window coordinates) for a window of the given size: inside is
// client, except the caption strip of captionHeight pixels at the top (0: none);
// outside, the edge or corner it lies beyond. A maximised window is client inside
// and nothing outside.
int hitTestArea(const QSize& window, const QPoint& point, bool maximised, int captionHeight = 0);

// The action for an area code; unknown codes do nothing.
AreaAction areaAction(int area);

// The four shadow strips around a window (screen coordinates), indexed
// 0 top, 1 right, 2 bottom, 3 left; top and bottom span the corners.
enum ShadowSide { ShadowTop = 0, ShadowRight = 1, ShadowBottom = 2, ShadowLeft = 3 };
std::array<QRect, 4> shadowRects(const QRect& window, int depth);

// Area code of a point (screen coordinates) on the shadow of one side: the
// top strip resizes from the top, the bottom one from the bottom; the side
// strips resize from a corner within depth pixels of the window's top or bottom.
int shadowArea(int side, const QPoint& point, const QRect& window, int depth);

// The geometry of a window of geometry start after its edges were dragged by delta,
// never smaller than minimum (the opposite edges stay put).
QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

} // namespace shell
