/*
 * Releases the pages of a window's views after the window has stayed hidden for a set delay. An
 * event filter on the window starts a single-shot timer on Hide and stops it on Show. When the
 * timer fires, each view is checked against the keep rules in the order they were added. A view
 * some rule keeps is skipped and makes the timer start again; the other views are asked to release
 * their page.
 */
#include "window/idle_page_release.h"

#include "engine/log.h"

#include <QEvent>
#include <QWidget>

IdlePageRelease::IdlePageRelease(
    QWidget* window, ViewList views, std::chrono::milliseconds delay, engine::Log* log, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_views(std::move(views))
    , m_delay(delay)
    , m_log(log)
{
    m_timer.setSingleShot(true);
    // QTimer takes an int interval, so a zero or negative delay is raised to 1 ms here. Such a
    // delay never starts the timer, because the filter is not installed below.
    m_timer.setInterval(int(std::max<qint64>(delay.count(), 1)));
    connect(&m_timer, &QTimer::timeout, this, &IdlePageRelease::releaseIdlePages);
    if (m_window && m_delay.count() > 0) {
        m_window->installEventFilter(this);
        // A client that starts hidden ("-autostart") has no hide event to start from.
        if (!m_window->isVisible())
            m_timer.start();
    }
}

void IdlePageRelease::addKeepRule(const QString& reason, KeepRule rule)
{
    m_rules.append({ reason, std::move(rule) });
}

IdlePageRelease::KeepRule IdlePageRelease::keepPageWhile(
    const engine::BrowserClient& client, const QString& pageUrl, std::function<bool()> condition)
{
    // client is captured by reference and must outlive the rule. The page is kept only while
    // condition holds and the view shows exactly the browser registered under pageUrl; a view
    // showing another page is released even while condition is true.
    return [&client, pageUrl, condition = std::move(condition)](const engine::View& view) {
        const engine::BrowserPtr browser = view.shownBrowser();
        return browser && condition() && client.pageBrowsers().value(pageUrl) == browser;
    };
}

bool IdlePageRelease::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Hide) {
            // Clearing the logged reason lets the first keep of each hidden spell be logged again.
            m_loggedReason.clear();
            m_timer.start();
        } else if (event->type() == QEvent::Show) {
            m_timer.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

QString IdlePageRelease::keepReason(const engine::View& view) const
{
    // The first matching rule in the order added supplies the reason; a matching rule with an
    // empty reason counts as no keep.
    for (const Rule& rule : m_rules) {
        if (rule.keep(view))
            return rule.reason;
    }
    return QString();
}

void IdlePageRelease::releaseIdlePages()
{
    // Since the timer started, the window may have been shown again, or destroyed so that the
    // QPointer is null.
    if (!m_window || m_window->isVisible())
        return;
    int released = 0;
    bool kept = false;
    for (engine::View* view : m_views()) {
        if (!view || view->isPageReleased())
            continue;
        const QString reason = keepReason(*view);
        if (!reason.isEmpty()) {
            kept = true;
            // A reason is logged only when it differs from the last one logged, so retries with
            // the same reason stay quiet.
            if (m_log && reason != m_loggedReason)
                TESSAVINE_LOG_INFO(*m_log, QStringLiteral("page kept while hidden: ") + reason);
            m_loggedReason = reason;
            continue;
        }
        // A pop-up still on screen keeps its page: only hidden views let go.
        if (view->releasePage())
            ++released;
    }
    if (released > 0) {
        if (m_log)
            TESSAVINE_LOG_INFO(*m_log, QStringLiteral("pages released while hidden: %1").arg(released));
        emit pagesReleased(released);
    }
    // A kept page may be let go once its reason ends (the music stops): try again after another delay.
    if (kept)
        m_timer.start();
}
