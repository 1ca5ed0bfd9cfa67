#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>
#include <QVariantList>

class AudioData;

// The page's music commands: "RGBMusicPlay" controls the player by its "Event", "GetMusicInfo" answers the
// track's information. Files are taken below the application folder only.
class MusicCommands : public QObject {
    Q_OBJECT
public:
    // appFolder: the application folder the page's "Url" is relative to.
    MusicCommands(AudioData& audio, QString appFolder, QObject* parent = nullptr);

    // Always answers "RGBMusicPlay success", also for an unknown event or a file that does not play.
    void RGBMusicPlay(const QJsonObject& request, ReplyFn reply);
    void GetMusicInfo(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);

signals:
    // The player's "OnRGBMusicData" events.
    void hostEvent(const QString& name, const QVariantList& args);

private:
    AudioData& m_audio;
    QString m_appFolder;
};
