/*
 * Draws the main window's soft shadow as four separate translucent tool windows, one per side, and
 * lets a left drag on them resize the main window. ShadowFrame creates the strips, places them
 * from shadowRects() around the main window's frame geometry and shows or hides them on each
 * sync(). Each ShadowWindow renders its gradient into an image whenever its size changes and
 * paints that image. A press that shadowArea() maps to a resize records the start geometry, and
 * later moves recompute the main window's geometry from it.
 */
#include "window/shell/shadow_frame.h"

#include "window/shell/hit_test.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace shell {

namespace {
// Alpha right at the window's edge; the shadow fades from here to 0 at depth.
constexpr int kMaxAlpha = 72;

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    // A corner has one horizontal and one vertical edge; a side has only one of them.
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right run down to the right (the "falling" diagonal); the other two
        // corners take the rising one.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}
} // namespace

int shadowAlpha(double distance, int depth)
{
    if (depth <= 0 || distance >= depth)
        return 0;
    const double t = qMax(0.0, distance) / depth;
    // Quadratic falloff, rounded: with depth 12, distance 0 gives 72, distance 6 gives t 0.5 and
    // 72 × 0.25 = 18, distance 12 or more gives 0.
    return int(kMaxAlpha * (1.0 - t) * (1.0 - t) + 0.5);
}

ShadowWindow::ShadowWindow(int side, int depth, QWidget* mainWindow)
    : QWidget(
        mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_side(side)
    , m_depth(depth)
    , m_main(mainWindow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setObjectName(QStringLiteral("shadow%1").arg(side));
}

int ShadowWindow::areaAt(const QPoint& globalPos) const
{
    // No main window (it was destroyed) gives AreaNone, so the strip neither resizes nor changes
    // the cursor.
    return m_main ? shadowArea(m_side, globalPos, m_main->frameGeometry(), m_depth) : AreaNone;
}

void ShadowWindow::resizeEvent(QResizeEvent* event)
{
    // The image is rebuilt before the base handler runs, so the next paint already uses the new
    // size.
    renderShadow();
    QWidget::resizeEvent(event);
    emit geometryChanged();
}

void ShadowWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit geometryChanged();
}

// The strip is drawn once per size: alpha by distance from the main window's
// rectangle, so the corners of the top and bottom strips come out round.
void ShadowWindow::renderShadow()
{
    m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull())
        return;
    // The main window's rectangle in this strip's coordinates.
    QRect inner;
    switch (m_side) {
    case ShadowTop:
        // Each inner rectangle reaches 2^20 pixels past the strip on the main window's side, so
        // that side never adds distance; top and bottom are inset by depth because those strips
        // span the corners.
        inner = QRect(m_depth, m_depth, width() - 2 * m_depth, 1 << 20);
        break;
    case ShadowBottom:
        inner = QRect(m_depth, -(1 << 20), width() - 2 * m_depth, 1 << 20);
        break;
    case ShadowLeft:
        inner = QRect(m_depth, -(1 << 20), 1 << 20, 1 << 21);
        break;
    default:
        // The right strip: the window ends at x = -1, so column 0 has dx 1.
        inner = QRect(-(1 << 20), -(1 << 20), 1 << 20, 1 << 21);
        break;
    }
    for (int y = 0; y < m_image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        const int dy = y < inner.top() ? inner.top() - y : (y > inner.bottom() ? y - inner.bottom() : 0);
        for (int x = 0; x < m_image.width(); ++x) {
            const int dx = x < inner.left() ? inner.left() - x : (x > inner.right() ? x - inner.right() : 0);
            // The 1 is subtracted so the row or column next to the window (dx or dy 1) gets
            // distance 0 and full alpha. Pixels inside the inner rectangle give -1, which
            // shadowAlpha clamps to 0.
            const int alpha = shadowAlpha(std::sqrt(double(dx * dx + dy * dy)) - 1.0, m_depth);
            // Colour 0 with any alpha is a valid premultiplied pixel, so no premultiplying is
            // needed.
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

void ShadowWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source replaces the translucent backing instead of blending over it, so the shadow never
    // darkens with repeated paints.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_image);
}

void ShadowWindow::mousePressEvent(QMouseEvent* event)
{
    if (!m_main || event->button() != Qt::LeftButton)
        return;
    const AreaAction action = areaAction(areaAt(event->globalPos()));
    if (action.kind != AreaAction::Resize)
        return;
    // Not the window system's resize: it would start from the main window's last
    // pointer position, and the press happened on this strip. The strip holds the
    // pointer until the release, so it drives the resize itself.
    m_dragging = true;
    m_dragEdges = action.edges;
    m_dragStart = event->globalPos();
    // The start geometry and start point are kept, so each move applies the whole delta since the
    // press. Clamping to the minimum then never drifts.
    m_dragGeometry = m_main->geometry();
}

void ShadowWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && m_main) {
        m_main->setGeometry(
            resizedGeometry(m_dragGeometry, m_dragEdges, event->globalPos() - m_dragStart, m_main->minimumSize()));
        return;
    }
    // Not dragging: only the cursor follows the area, and it keeps its last shape over points that
    // resize nothing.
    const AreaAction action = areaAction(areaAt(event->globalPos()));
    if (action.kind == AreaAction::Resize)
        setCursor(cursorFor(action.edges));
}

void ShadowWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends a drag.
    m_dragging = false;
    if (event->button() == Qt::RightButton)
        emit menuRequested(event->globalPos());
}

ShadowFrame::ShadowFrame(QWidget* mainWindow, int depth)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_depth(depth)
{
    for (int side = 0; side < 4; ++side) {
        // Parented to the main window but flagged as tool windows, so each strip is a window of
        // its own.
        m_strips[size_t(side)] = new ShadowWindow(side, depth, mainWindow);
        connect(m_strips[size_t(side)], &ShadowWindow::menuRequested, this, &ShadowFrame::menuRequested);
        // A window manager may place a newly shown strip by its own rules: put it back beside the main window.
        connect(m_strips[size_t(side)], &ShadowWindow::geometryChanged, this, [this] {
            if (isShown())
                sync(true);
        });
    }
}

ShadowFrame::~ShadowFrame()
{
    // A strip already destroyed with its parent reads as null, and deleting null does nothing.
    for (const QPointer<ShadowWindow>& strip : m_strips)
        delete strip.data();
}

void ShadowFrame::sync(bool shown)
{
    if (!m_main)
        return;
    const std::array<QRect, 4> rects = shadowRects(m_main->frameGeometry(), m_depth);
    for (int side = 0; side < 4; ++side) {
        ShadowWindow* strip = m_strips[size_t(side)];
        if (!strip)
            continue;
        if (!shown) {
            strip->hide();
            continue;
        }
        // Geometry and visibility are touched only when they differ, which keeps sync from
        // re-emitting geometryChanged without end.
        if (strip->geometry() != rects[size_t(side)])
            strip->setGeometry(rects[size_t(side)]);
        if (!strip->isVisible())
            strip->show();
    }
}

bool ShadowFrame::isShown() const
{
    // Shown means all four strips exist and are visible; one missing or hidden answers false.
    for (const QPointer<ShadowWindow>& strip : m_strips) {
        if (!strip || !strip->isVisible())
            return false;
    }
    return true;
}

} // namespace shell
