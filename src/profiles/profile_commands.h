#pragma once

#include "commands/command_dispatcher.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <deque>
#include <functional>

class Notifier;
class device_data_handler;

// The page commands that assign buttons, write device properties, send key
// lighting and hand out the built-in documents. Lives on the GUI thread.
class ProfileCommands : public QObject {
    Q_OBJECT
public:
    // Connects to handler (queued both ways) and shows its messages through notifier.
    ProfileCommands(device_data_handler& handler, Notifier& notifier, QObject* parent = nullptr);

    void registerWith(CommandDispatcher& dispatcher);

    // Queues the assignment for the encoder; answered later, strictly oldest first.
    void CustomButton(const QJsonObject& request, ReplyFn reply);
    void WriteDeviceMultimedia(const QJsonObject& request, ReplyFn reply);
    void WriteDeviceSn(const QJsonObject& request, ReplyFn reply);
    // A frame marked "Source": "music" is music lighting: while no music plays it is answered and dropped,
    // so a frame still on its way when the track ended does not cover the lighting the keyboard got back.
    void NotifyRGBDevice(const QJsonObject& request, ReplyFn reply);
    // Whether music plays now; unset, music frames always light.
    void setMusicPlaying(std::function<bool()> playing) { m_musicPlaying = std::move(playing); }
    void GetLocalConf(const QJsonObject& request, ReplyFn reply);
    void GetVirtualDevice(const QJsonObject& request, ReplyFn reply);

    int pendingWrites() const { return int(m_pendingWriteCallbacks.size()); }

    // The items of a NotifyRGBDevice "Data" text (a JSON array of strings, cleaned as the page sends it).
    static QString cleanLightingData(const QString& data);

public slots:
    // The encoder's answer to the oldest pending CustomButton.
    void SlocallbackReasult(bool Flag);

signals:
    void SigWriteDevice(const QString& Version, const QString& TaskIndex, const QString& Mode, const QString& Task,
        const QString& TaskType, const QString& PlayCount, const QString& PlayDelay, const QString& PlayType,
        const QString& PointTo);
    // An event for the page (none of these commands sends one yet).
    void hostEvent(const QString& name, const QVariantList& args);

private:
    device_data_handler& m_handler;
    Notifier& m_notifier;
    std::deque<ReplyFn> m_pendingWriteCallbacks;
    std::function<bool()> m_musicPlaying;
};
