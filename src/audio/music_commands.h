#pragma once

#include "commands/command_dispatcher.h"

#include <QObject>
#include <QSet>
#include <QVariantList>

#include <optional>

class AudioData;

// The page's music commands: "RGBMusicPlay" controls the player by its "Event", "GetMusicInfo" answers the
// track's information. Files are taken below the application folder, or by their absolute path when the user
// chose them in the open-file dialog.
class MusicCommands : public QObject {
    Q_OBJECT
public:
    // appFolder: the application folder the page's "Url" is relative to.
    MusicCommands(AudioData& audio, QString appFolder, QObject* parent = nullptr);

    // Always answers "RGBMusicPlay success", also for an unknown event or a file that does not play.
    void RGBMusicPlay(const QJsonObject& request, ReplyFn reply);
    void GetMusicInfo(const QJsonObject& request, ReplyFn reply);

    void registerWith(CommandDispatcher& dispatcher);

public slots:
    // The user picked this file in a dialog: a page may now play it by its absolute path.
    void allowChosenFile(const QString& path);

signals:
    // The player's "OnRGBMusicData" events.
    void hostEvent(const QString& name, const QVariantList& args);

private:
    // The file a page's "Url" names, if a page may play it.
    std::optional<QString> sourceOf(const QString& url) const;

    AudioData& m_audio;
    QString m_appFolder;
    QSet<QString> m_chosen; // canonical paths of files the user chose
};
