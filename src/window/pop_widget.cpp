/*
 * A frameless dialog that owns one view of the engine, sized to the dialog and pointed at a URL.
 * The dialog filters its own events: on activation it makes its view the listener and itself the
 * top window of the view's client.
 */
#include "window/pop_widget.h"

#include <QEvent>
#include <QResizeEvent>

PopWidget::PopWidget(const QString& url, int width, int height, engine::ViewFactory* views, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_url(url)
{
    resize(width, height);
    setFocus();
    m_view = views->createView(this);
    m_view->resize(width, height);
    // TolerantMode lets a loosely written URL still load.
    m_view->navigateTo(QUrl(url, QUrl::TolerantMode));
    m_view->setFocus();
    installEventFilter(this);
}

PopWidget::~PopWidget()
{
    // The QPointer is null once the view is gone, so only a live view is deleted, and that happens
    // later.
    if (m_view)
        m_view->deleteLater();
}

bool PopWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowActivate) {
        if (m_view) {
            m_view->client()->setListener(m_view);
            m_view->client()->setTopWindow(this);
        }
        emit activated(this);
        // Returning true consumes the activation, so QWidget never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PopWidget::resizeEvent(QResizeEvent* event)
{
    // Keeps the view filling the whole dialog.
    if (m_view)
        m_view->resize(event->size());
    QWidget::resizeEvent(event);
}
