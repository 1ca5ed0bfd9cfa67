#pragma once

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace shell {
class ShadowFrame;
}

// The frameless top-level base of the main window: the page draws the title
// bar, and this does what a frame would. A left drag in the caption strip at
// the top moves the window through the window system (clicks still reach the
// page), a double click there maximises or restores, a right click opens the
// window menu; the shadow strips around the window resize it.
class PsMainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1160;
    static constexpr int kMinimumHeight = 720;
    static constexpr int kCaptionHeight = 40;

    explicit PsMainWindow(QWidget* parent = nullptr);
    ~PsMainWindow() override;

    // The first show: centred on the primary screen, or, when the client starts
    // hidden, minimised and hidden (no window and no shadow, only the tray icon).
    void firstShow(bool startHidden);
    bool positionInitialised() const { return m_positionInitialised; }

    // Fills the available geometry of the window's screen (panels stay uncovered).
    void maximiseWindow();
    // Back to the geometry before maximising, and out of the minimised state.
    void restoreWindow();
    void minimiseWindow();
    bool isShellMaximised() const { return m_maximised; }
    QRect normalGeometry() const { return m_maximised ? m_normalGeometry : geometry(); }
    // Shows the window in front, out of the minimised state (tray, second start).
    void showAndRaise();

    // Area code (see window/shell/hit_test.h) of a point in window coordinates.
    int hitTest(const QPoint& pos) const;
    void setCaptionHeight(int height) { m_captionHeight = height; }

    void showWindowMenu(const QPoint& globalPos);
    // The window menu, built on first use; its items act on this window.
    QMenu* windowMenu();
    shell::ShadowFrame* shadow() const { return m_shadow; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleCaptionMouse(QWidget* receiver, QMouseEvent* event);
    void startMove();
    void syncShadow();
    void updateMenu();

    shell::ShadowFrame* m_shadow = nullptr;
    QPointer<QMenu> m_menu;
    QAction* m_restoreAction = nullptr;
    QAction* m_minimiseAction = nullptr;
    QAction* m_maximiseAction = nullptr;
    QAction* m_closeAction = nullptr;
    bool m_positionInitialised = false;
    bool m_maximised = false;
    QRect m_normalGeometry;
    QSize m_normalMaximumSize;
    int m_captionHeight = kCaptionHeight;
    // A press in the caption that becomes a move once dragged far enough.
    bool m_captionPressed = false;
    QPoint m_pressPos;
    // A move the shell drives itself, where the window system cannot.
    bool m_manualMove = false;
    QPoint m_moveOffset;
    // The last mouse event seen, as its parents see it again when a child ignores it.
    struct SeenEvent {
        int type = 0;
        ulong time = 0;
        QPoint globalPos;
        int buttons = 0;
        bool operator==(const SeenEvent& o) const
        {
            return type == o.type && time == o.time && globalPos == o.globalPos && buttons == o.buttons;
        }
    } m_lastEvent;
    QSize m_normalMinimumSize;
};
