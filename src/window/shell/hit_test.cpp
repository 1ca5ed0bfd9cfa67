/*
 * Pure geometry for a frameless window: which area a point falls in, the action that area means,
 * the four shadow strips around the window and the geometry after an edge drag. A point outside
 * the window counts as border, so a caller can hit-test points in the shadow; the functions keep
 * no state.
 */
#include "window/shell/hit_test.h"

namespace shell {

int hitTestArea(const QSize& window, const QPoint& point, bool maximised, int captionHeight)
{
    const bool left = point.x() < 0;
    const bool right = point.x() >= window.width();
    const bool above = point.y() < 0;
    const bool below = point.y() >= window.height();
    const bool inside = !left && !right && !above && !below;
    // A maximised window has no caption and no resize border: inside is client, outside is
    // nothing.
    if (maximised)
        return inside ? AreaClient : AreaNone;
    if (inside)
        return point.y() < captionHeight ? AreaCaption : AreaClient;
    if (above)
        return left ? AreaTopLeft : right ? AreaTopRight : AreaTop;
    if (below)
        return left ? AreaBottomLeft : right ? AreaBottomRight : AreaBottom;
    // Only points beside the window, not above or below it, reach this line.
    return left ? AreaLeft : AreaRight;
}

AreaAction areaAction(int area)
{
    switch (area) {
    case 1:
    case 2:
        return { AreaAction::Client, {} };
    case 3:
    case 4:
        return { AreaAction::Move, {} };
    case AreaTop:
        return { AreaAction::Resize, Qt::TopEdge };
    case AreaTopRight:
        return { AreaAction::Resize, Qt::TopEdge | Qt::RightEdge };
    case AreaRight:
        return { AreaAction::Resize, Qt::RightEdge };
    case AreaBottomRight:
        return { AreaAction::Resize, Qt::BottomEdge | Qt::RightEdge };
    case AreaBottom:
        return { AreaAction::Resize, Qt::BottomEdge };
    case AreaBottomLeft:
        return { AreaAction::Resize, Qt::BottomEdge | Qt::LeftEdge };
    case AreaLeft:
        return { AreaAction::Resize, Qt::LeftEdge };
    case AreaTopLeft:
        return { AreaAction::Resize, Qt::TopEdge | Qt::LeftEdge };
    // Any other value yields a default-constructed action.
    default:
        return {};
    }
}

std::array<QRect, 4> shadowRects(const QRect& window, int depth)
{
    const int x = window.x();
    const int y = window.y();
    const int w = window.width();
    const int h = window.height();
    // The top and bottom strips extend by depth on both sides to cover the corners; the side
    // strips span only the window's height. For window (0, 0, 100, 50) with depth 5, the top strip
    // is (-5, -5, 110, 5) and the right strip is (100, 0, 5, 50).
    return {
        QRect(x - depth, y - depth, w + 2 * depth, depth),
        QRect(x + w, y, depth, h),
        QRect(x - depth, y + h, w + 2 * depth, depth),
        QRect(x - depth, y, depth, h),
    };
}

int shadowArea(int side, const QPoint& point, const QRect& window, int depth)
{
    switch (side) {
    case ShadowTop:
        return AreaTop;
    case ShadowBottom:
        return AreaBottom;
    case ShadowRight:
    case ShadowLeft: {
        // Within depth of a corner, a side strip resizes diagonally; bottom() is the last row
        // inside, top + height - 1.
        const bool nearTop = point.y() < window.top() + depth;
        const bool nearBottom = point.y() > window.bottom() - depth;
        if (side == ShadowRight)
            return nearTop ? AreaTopRight : nearBottom ? AreaBottomRight : AreaRight;
        return nearTop ? AreaTopLeft : nearBottom ? AreaBottomLeft : AreaLeft;
    }
    default:
        return AreaNone;
    }
}

QRect resizedGeometry(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum)
{
    int left = start.left();
    int top = start.top();
    int right = start.right();
    int bottom = start.bottom();
    if (edges & Qt::LeftEdge)
        left = qMin(left + delta.x(), right + 1 - minimum.width());
    if (edges & Qt::RightEdge)
        right = qMax(right + delta.x(), left - 1 + minimum.width());
    if (edges & Qt::TopEdge)
        top = qMin(top + delta.y(), bottom + 1 - minimum.height());
    if (edges & Qt::BottomEdge)
        bottom = qMax(bottom + delta.y(), top - 1 + minimum.height());
    // Built from corners, since right and bottom are inclusive like QRect's.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace shell
