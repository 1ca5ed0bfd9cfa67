#include "window/shell/ps_main_window.h"

#include "window/shell/hit_test.h"
#include "window/shell/shadow_frame.h"
#include "window/shell/shell_texts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

PsMainWindow::PsMainWindow(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The page's view covers the whole window and takes its mouse events: the
    // caption strip is watched on their way there.
    if (qApp)
        qApp->installEventFilter(this);
}

PsMainWindow::~PsMainWindow()
{
    // Destroyed first, so no strip reacts to the window going away.
    delete m_shadow;
    m_shadow = nullptr;
}

void PsMainWindow::firstShow(bool startHidden)
{
    if (!m_shadow) {
        m_shadow = new shell::ShadowFrame(this);
        connect(m_shadow, &shell::ShadowFrame::menuRequested, this, &PsMainWindow::showWindowMenu);
    }
    if (startHidden) {
        // Minimised as the widget sees it, and nothing more: setWindowState() would create the native window
        // and send its minimise request to the window manager, which may apply it only when the tray shows
        // the window, and leave it minimised after the show.
        overrideWindowState(Qt::WindowMinimized);
        hide();
    } else {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
        show();
    }
    m_positionInitialised = true;
    syncShadow();
}

void PsMainWindow::maximiseWindow()
{
    if (m_maximised)
        return;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_normalGeometry = geometry();
    m_normalMaximumSize = maximumSize();
    m_normalMinimumSize = minimumSize();
    m_maximised = true;
    // The screen wins over the page's size limits, also on a screen smaller than the minimum.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(screen->availableGeometry());
    syncShadow();
}

void PsMainWindow::restoreWindow()
{
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    if (!m_maximised)
        return;
    m_maximised = false;
    setMinimumSize(m_normalMinimumSize);
    setMaximumSize(m_normalMaximumSize);
    setGeometry(m_normalGeometry);
    syncShadow();
}

void PsMainWindow::minimiseWindow()
{
    setWindowState(windowState() | Qt::WindowMinimized);
    syncShadow();
}

void PsMainWindow::showAndRaise()
{
    // Never shown yet (started hidden): the minimised mark was the widget's alone, and is dropped the same way.
    if (!testAttribute(Qt::WA_WState_Created))
        overrideWindowState(windowState() & ~Qt::WindowMinimized);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

int PsMainWindow::hitTest(const QPoint& pos) const
{
    return shell::hitTestArea(size(), pos, m_maximised, m_captionHeight);
}

QMenu* PsMainWindow::windowMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_restoreAction = m_menu->addAction(shell::text(shell::Text::Restore), this, &PsMainWindow::restoreWindow);
        m_minimiseAction = m_menu->addAction(shell::text(shell::Text::Minimise), this, &PsMainWindow::minimiseWindow);
        m_maximiseAction = m_menu->addAction(shell::text(shell::Text::Maximise), this, &PsMainWindow::maximiseWindow);
        m_menu->addSeparator();
        m_closeAction = m_menu->addAction(shell::text(shell::Text::Close), this, &QWidget::close);
    }
    updateMenu();
    return m_menu;
}

void PsMainWindow::updateMenu()
{
    if (!m_menu)
        return;
    m_restoreAction->setEnabled(m_maximised || isMinimized());
    m_minimiseAction->setEnabled(!isMinimized());
    m_maximiseAction->setEnabled(!m_maximised);
}

void PsMainWindow::showWindowMenu(const QPoint& globalPos)
{
    windowMenu()->popup(globalPos);
}

void PsMainWindow::syncShadow()
{
    if (!m_shadow)
        return;
    const bool shown = m_positionInitialised && isVisible() && !isMinimized() && !m_maximised
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    m_shadow->sync(shown);
}

bool PsMainWindow::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        syncShadow();
        updateMenu();
        break;
    default:
        break;
    }
    return result;
}

bool PsMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        QWidget* receiver = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        if (receiver && receiver->window() == this && handleCaptionMouse(receiver, static_cast<QMouseEvent*>(event)))
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool PsMainWindow::handleCaptionMouse(QWidget* receiver, QMouseEvent* event)
{
    Q_UNUSED(receiver)
    // An event a child ignored travels on to its parents: act on it once.
    const SeenEvent seen { int(event->type()), event->timestamp(), event->globalPos(), int(event->buttons()) };
    if (seen == m_lastEvent)
        return false;
    m_lastEvent = seen;

    const QPoint global = event->globalPos();
    const QPoint local = mapFromGlobal(global);
    const bool inCaption = rect().contains(local) && local.y() < m_captionHeight;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_captionPressed = event->button() == Qt::LeftButton && hitTest(local) == shell::AreaCaption;
        m_pressPos = global;
        return false;
    case QEvent::MouseMove:
        if (m_manualMove) {
            move(global - m_moveOffset);
            return true;
        }
        if (m_captionPressed && (event->buttons() & Qt::LeftButton)
            && (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_captionPressed = false;
            startMove();
            if (m_manualMove)
                move(global - m_moveOffset);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        m_captionPressed = false;
        if (m_manualMove) {
            m_manualMove = false;
            return true;
        }
        if (event->button() == Qt::RightButton && inCaption) {
            showWindowMenu(global);
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton && inCaption) {
            if (m_maximised)
                restoreWindow();
            else
                maximiseWindow();
        }
        return false;
    default:
        return false;
    }
}

void PsMainWindow::startMove()
{
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_manualMove = true;
    // The window keeps its place under the pointer from where the press was.
    m_moveOffset = m_pressPos - pos();
}
