#include "macros/game_mode.h"

#include "macros/device_filter.h"
#include "platform/input_filter.h"
#include "platform/virtual_input.h"

#include <QThread>

GameMode::GameMode(const Pieces& pieces, QObject* parent)
    : QObject(parent)
    , m_pieces(pieces)
    , m_client(pieces.virtualInput)
    , m_map(pieces.lookup)
    , m_player(&m_client, pieces.clock, pieces.launcher)
{
    connect(&m_player, &MacroPlayer::modeSwitched, this, &GameMode::modeSwitched, Qt::QueuedConnection);
    connect(&m_player, &MacroPlayer::logLine, this, &GameMode::logLine);
    m_client.setFailureHandler([this] { onDeviceFailed(); });
}

GameMode::~GameMode()
{
    stop();
}

void GameMode::start()
{
    if (m_connected || !m_pieces.virtualInput)
        return;
    m_connected = m_client.connectClient();
    if (!m_connected || !m_pieces.filter)
        return;
    m_filter = std::make_unique<DEVICE_FILTER>(m_pieces.filter, &m_map, &m_player);
    m_filter->setEmergencyAction([this](const QString& reason) {
        releaseNow();
        emit logLine(reason);
    });
    connect(m_filter.get(), &DEVICE_FILTER::logLine, this, &GameMode::logLine, Qt::DirectConnection);
    DEVICE_FILTER* filter = m_filter.get();
    m_filterThread.reset(QThread::create([filter] { filter->start(); }));
    m_filterThread->start(QThread::InheritPriority);
}

void GameMode::stop()
{
    if (m_filter) {
        m_filter->stop();
        m_filterThread->wait();
    }
    m_player.shutdown();
    // The last reports release every key and button.
    m_client.disconnectClient();
}

void GameMode::releaseNow()
{
    if (m_pieces.virtualInput)
        m_pieces.virtualInput->releaseNow();
    if (m_pieces.filter)
        m_pieces.filter->releaseNow();
}

void GameMode::onDeviceFailed()
{
    if (m_deviceFailed.exchange(true))
        return;
    // Macros cannot play any more, so remapped keys would only be swallowed: let go of all.
    releaseNow();
    if (m_filter)
        m_filter->stop();
    emit logLine(QStringLiteral("game mode: the virtual device failed; every key and device was let go"));
}

bool GameMode::isFilterDriverAvailable() const
{
    return m_pieces.filter && m_pieces.filter->available();
}

bool GameMode::loadVirtualMap(const QString& text)
{
    return m_filter && m_map.loadVirtualMap(text);
}

bool GameMode::isSettled() const
{
    return (!m_filter || m_filterThread->isFinished()) && m_player.isIdle();
}
