#pragma once

#include "engine/browser_client.h"
#include "engine/view.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace engine {
class Log;
}

// Lets the pages of a hidden window go once it has been hidden for a while, so a client waiting in the tray
// holds no page and no renderer process; the host (devices, hot-plug, game mode, commands) keeps running, and
// each view loads its page again when it is shown. A page a keep rule names stays: one that must run while no
// one looks at it (the music page turns the spectrum into lighting frames).
class IdlePageRelease : public QObject {
    Q_OBJECT
public:
    // True while the view's page must keep running.
    using KeepRule = std::function<bool(const engine::View& view)>;
    // The views whose pages may go, asked for when the delay has passed.
    using ViewList = std::function<QList<engine::View*>()>;

    // Watches window; a delay of zero or less never releases. log may be null.
    IdlePageRelease(QWidget* window, ViewList views, std::chrono::milliseconds delay, engine::Log* log = nullptr,
        QObject* parent = nullptr);

    // reason names the rule in the log ("page kept while hidden: REASON").
    void addKeepRule(const QString& reason, KeepRule rule);
    // Keeps the page the client's page registry holds under pageUrl (where the host sends that page's events)
    // while condition holds.
    static KeepRule keepPageWhile(
        const engine::BrowserClient& client, const QString& pageUrl, std::function<bool()> condition);
    std::chrono::milliseconds delay() const { return m_delay; }
    // The delay is running: the window is hidden and some page is still there.
    bool isWaiting() const { return m_timer.isActive(); }

signals:
    // Pages were let go (count of views released this time).
    void pagesReleased(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseIdlePages();
    // The reason view's page must stay, or empty.
    QString keepReason(const engine::View& view) const;

    struct Rule {
        QString reason;
        KeepRule keep;
    };
    QPointer<QWidget> m_window;
    ViewList m_views;
    std::chrono::milliseconds m_delay;
    engine::Log* m_log;
    QList<Rule> m_rules;
    QTimer m_timer;
    QString m_loggedReason; // said once per hidden spell, not at every new try
};
