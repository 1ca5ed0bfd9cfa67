#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A firmware image the client can offer a device.
struct FirmwareOffer {
    QString path; // the image file, absolute
    QString version; // the firmware version it brings, as devices report it ("LastVersionNum", hexadecimal)
};

// The firmware images the client knows, so an update needs no hunting for a file: folders of images, each
// "NAME.bin" with "NAME.json" beside it, {"models": ["TSV-MOUSE-M050", ...], "version": "11"}, the models
// being device keys. The client ships one folder in its data folder (the lab's sample image, for the lab's
// models); a user or a package adds images to "firmware/" in the application folder. Read anew on every
// question, so an image added while the client runs is found.
class FirmwareCatalog {
public:
    explicit FirmwareCatalog(QStringList folders);

    // The newest image for model that is newer than installed (both compared as hexadecimal numbers);
    // nothing when there is none. Between equal versions the earlier folder wins.
    std::optional<FirmwareOffer> offerFor(const QString& model, const QString& installed) const;
    // What could not be read at the last question, "NAME.json: why" each; empty when everything was read.
    QStringList problems() const { return m_problems; }

private:
    QStringList m_folders;
    mutable QStringList m_problems;
};
