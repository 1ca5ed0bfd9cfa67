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
    connect(&m_player, &MacroPlayer::modeSwitched, this, &GameMode::onModeSwitched, Qt::QueuedConnection);
    connect(&m_player, &MacroPlayer::logLine, this, &GameMode::logLine);
    m_client.setFailureHandler([this] { onDeviceFailed(); });
    // Devices are taken and lost on the filter's thread; the news is read on this one.
    if (m_pieces.filter)
        m_pieces.filter->setTakenDevicesHandler(
            [this] { QMetaObject::invokeMethod(this, [this] { emit changed(); }, Qt::QueuedConnection); });
}

GameMode::~GameMode()
{
    stop();
    if (m_pieces.filter)
        m_pieces.filter->setTakenDevicesHandler(nullptr);
}

void GameMode::start(bool on)
{
    if (m_connected || !m_pieces.virtualInput)
        return;
    m_connected = m_client.connectClient();
    if (on)
        setOn(true);
}

void GameMode::stop()
{
    if (m_filter) {
        m_endNoted = true;
        m_filter->stop();
        m_filterThread->wait();
    }
    m_on = false;
    m_player.shutdown();
    // The last reports release every key and button.
    m_client.disconnectClient();
}

bool GameMode::setOn(bool on)
{
    if (on && !canBeOn())
        return false;
    if (on == m_on)
        return true;
    if (on)
        startFilter();
    else
        stopFilter();
    emit changed();
    return true;
}

bool GameMode::setMode(int mode)
{
    if (mode < -1 || mode > 2)
        return false;
    // As the filter does for a mode key, from this thread.
    m_player.stopMacroOutput();
    onModeSwitched(mode);
    return true;
}

QStringList GameMode::devices() const
{
    return m_on && m_pieces.filter ? m_pieces.filter->takenDevices() : QStringList();
}

void GameMode::startFilter()
{
    // A loop that ended by itself has left its thread; a new loop gets a new filter state.
    if (m_filter) {
        m_filter->stop();
        m_filterThread->wait();
    }
    m_filter = std::make_unique<DEVICE_FILTER>(m_pieces.filter, &m_map, &m_player);
    m_filter->setEmergencyAction([this](const QString& reason) {
        releaseNow();
        emit logLine(reason);
    });
    connect(m_filter.get(), &DEVICE_FILTER::logLine, this, &GameMode::logLine, Qt::DirectConnection);
    const quint64 generation = ++m_generation;
    connect(
        m_filter.get(), &DEVICE_FILTER::finished, this, [this, generation] { onFilterEnded(generation); },
        Qt::QueuedConnection);
    m_on = true;
    m_endNoted = false;
    DEVICE_FILTER* filter = m_filter.get();
    m_filterThread.reset(QThread::create([filter] { filter->start(); }));
    m_filterThread->start(QThread::InheritPriority);
}

void GameMode::stopFilter()
{
    m_on = false;
    m_endNoted = true;
    if (m_filter) {
        // Closing the filter releases what it wrote back as held and lets every device go.
        m_filter->stop();
        m_filterThread->wait();
    }
    m_player.stopMacroOutput();
}

void GameMode::onFilterEnded(quint64 generation)
{
    if (generation != m_generation || m_endNoted)
        return;
    // A macro the last strokes started plays on; whatever ended the loop let go of the devices.
    m_endNoted = true;
    m_on = false;
    emit changed();
}

void GameMode::onModeSwitched(int mode)
{
    m_mode = mode;
    emit modeSwitched(mode);
    emit changed();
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
    return m_connected && m_pieces.filter && m_map.loadVirtualMap(text);
}

bool GameMode::isSettled() const
{
    return (!m_filter || (m_filterThread->isFinished() && m_endNoted)) && m_player.isIdle();
}
