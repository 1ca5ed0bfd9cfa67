#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

namespace shell {

// Alpha (0-255) of the shadow at distance pixels from the window's edge; 0 from depth on.
int shadowAlpha(double distance, int depth);

// One of the four strips of the soft shadow around the main window. It is a
// window of its own, so the shadow is never part of the page's area, and
// dragging it resizes the main window.
class ShadowWindow : public QWidget {
    Q_OBJECT
public:
    ShadowWindow(int side, int depth, QWidget* mainWindow);

    int side() const { return m_side; }

signals:
    // A right click on the shadow: the main window's window menu.
    void menuRequested(const QPoint& globalPos);
    // The strip was moved or resized, by the shell or by the window manager.
    void geometryChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int areaAt(const QPoint& globalPos) const;
    void renderShadow();

    int m_side;
    int m_depth;
    QPointer<QWidget> m_main;
    QImage m_image;
    // The resize in progress, from the press to the release.
    bool m_dragging = false;
    Qt::Edges m_dragEdges;
    QPoint m_dragStart;
    QRect m_dragGeometry;
};

// The four shadow windows of one main window; they follow its geometry and show
// only while it is shown in its normal state.
class ShadowFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int kDepth = 12;

    explicit ShadowFrame(QWidget* mainWindow, int depth = kDepth);
    ~ShadowFrame() override;

    int depth() const { return m_depth; }
    // Places the strips around the main window and shows or hides them.
    void sync(bool shown);
    bool isShown() const;
    ShadowWindow* strip(int side) const { return m_strips[size_t(side)]; }

signals:
    void menuRequested(const QPoint& globalPos);

private:
    QPointer<QWidget> m_main;
    int m_depth;
    std::array<QPointer<ShadowWindow>, 4> m_strips;
};

} // namespace shell
