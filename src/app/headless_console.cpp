#include "app/headless_console.h"

#include "engine/headless/headless_browser.h"
#include "engine/headless/headless_engine.h"
#include "host/line_protocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

HeadlessConsole::HeadlessConsole(engine::headless::HeadlessEngine* engine, std::FILE* out, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_out(out)
{
    connect(engine, &engine::headless::HeadlessEngine::documentCreated, this,
        [this](engine::headless::HeadlessBrowser* browser) { registerCallbacks(browser); });
    if (const auto main = engine->mainBrowser())
        registerCallbacks(main.get());
}

void HeadlessConsole::registerCallbacks(engine::headless::HeadlessBrowser* browser)
{
    // Every page's events: the main page's as ever, any other page's (a view opened by "OpenView", the music
    // page) with the page's address.
    const auto main = m_engine->mainBrowser();
    const bool isMain = main && main.get() == browser;
    for (const QString& name : engine::CallbackRegistry::eventNames()) {
        browser->setMessageCallback(
            name, [this, browser, isMain](const QString& event, const QJsonArray& args) -> std::optional<bool> {
                writeLine(host::lines::eventLine(event, args, isMain ? QString() : browser->url()));
                return std::nullopt;
            });
    }
}

void HeadlessConsole::handleLine(const QString& text)
{
    if (m_ended || m_closing)
        return;
    m_answered.append(false);
    const int number = m_answered.size();
    const auto main = m_engine->mainBrowser();
    if (!main)
        return;
    main->clientRequest(text, [this, number](const engine::QueryResult& result) {
        m_answered[number - 1] = true;
        writeLine(host::lines::replyLine(number, result.success, result.code, result.text));
    });
}

void HeadlessConsole::pushLine(const QString& text)
{
    QMutexLocker locker(&m_inputLock);
    m_input.enqueue(text);
    if (!m_processing) {
        m_processing = true;
        QMetaObject::invokeMethod(this, &HeadlessConsole::processNext, Qt::QueuedConnection);
    }
}

void HeadlessConsole::pushEnd()
{
    QMutexLocker locker(&m_inputLock);
    m_inputEnded = true;
    if (!m_processing) {
        m_processing = true;
        QMetaObject::invokeMethod(this, &HeadlessConsole::processNext, Qt::QueuedConnection);
    }
}

// One line per turn of the event loop: the query a line makes is posted at high
// priority, so it reaches the dispatcher before the next turn takes the next line.
void HeadlessConsole::processNext()
{
    QString line;
    bool haveLine = false;
    bool ended = false;
    {
        QMutexLocker locker(&m_inputLock);
        if (!m_input.isEmpty()) {
            line = m_input.dequeue();
            haveLine = true;
        }
        ended = m_inputEnded && m_input.isEmpty();
        m_processing = haveLine && !m_input.isEmpty();
        if (haveLine && !m_processing && ended)
            m_processing = true;
    }
    if (haveLine)
        handleLine(line);
    if (m_processing) {
        QMetaObject::invokeMethod(this, &HeadlessConsole::processNext, Qt::QueuedConnection);
        return;
    }
    if (ended && !haveLine)
        endInput();
}

bool HeadlessConsole::busy() const
{
    for (const auto& check : m_busyChecks) {
        if (check())
            return true;
    }
    return false;
}

void HeadlessConsole::endInput()
{
    if (m_ended)
        return;
    m_ended = true;
    // The wait runs as checks from the event loop itself, never inside the handling of another event: the end
    // of input usually comes in the same posted call as the last line, and what a request still waits for (a
    // worker's result, a posted answer, a timer) is delivered between two checks. Waited for in a loop nested
    // there, a worker's answer was seen under load to arrive only after the wait ran out; and once anything asked
    // the application to quit, a nested loop would return at once.
    m_settleClock.start();
    connect(&m_settleTick, &QTimer::timeout, this, &HeadlessConsole::checkSettled);
    m_settleTick.start(5);
}

void HeadlessConsole::checkSettled()
{
    // The host holds a request it will still answer (a worker's result, a timer), or work that answers no
    // request is under way (a firmware update, an input replay): wait, each up to its own time limit.
    const qint64 elapsed = m_settleClock.elapsed();
    const bool stillBusy = busy();
    const bool waiting = (m_engine->client()->router()->awaitedCount() > 0 && elapsed < m_settleTimeoutMs)
        || (stillBusy && elapsed < m_busyTimeoutMs);
    if (waiting) {
        m_quietChecks = 0;
        return;
    }
    // The last events processed may start more work (the end of a firmware update schedules a re-apply): done
    // only when a second check in a row finds nothing left.
    if (++m_quietChecks < 2)
        return;
    if (stillBusy) {
        qWarning("console: stopped waiting after %lld s with work still running (a firmware update or an input "
                 "replay): its results are cut short",
            elapsed / 1000);
        m_complete = false;
    }
    if (m_settledAction && !m_settledActionRan) {
        m_settledActionRan = true;
        m_settledAction();
        m_settleClock.restart();
        m_quietChecks = 0;
        return;
    }
    m_settleTick.stop();
    finish();
}

void HeadlessConsole::finish()
{
    for (int i = 0; i < m_answered.size(); ++i) {
        if (!m_answered[i])
            writeLine(host::lines::unansweredLine(i + 1));
    }
    std::fflush(m_out);
    emit finished(m_complete ? 0 : 1);
}

void HeadlessConsole::closeInput()
{
    m_closing = true;
    QMetaObject::invokeMethod(this, &HeadlessConsole::endInput, Qt::QueuedConnection);
}

void HeadlessConsole::writeLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

void startStdinReader(HeadlessConsole* console)
{
    QThread* reader = QThread::create([console] {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly)) {
            while (true) {
                QByteArray line = in.readLine();
                if (line.isEmpty() && (in.atEnd() || !in.isReadable()))
                    break;
                if (line.endsWith('\n'))
                    line.chop(1);
                if (line.endsWith('\r'))
                    line.chop(1);
                console->pushLine(QString::fromUtf8(line));
            }
        }
        console->pushEnd();
    });
    reader->start();
}
