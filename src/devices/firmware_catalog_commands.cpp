/*
 * Answers the page's GetFirmwareOffer command. It finds the device named by the request's
 * "Version" argument, reads its reported LastVersionNum and asks the owned catalog for a newer
 * image. It then hands back a private copy of that image in the temporary folder. The catalog
 * rereads its folders on every request, and its problems are logged after each one.
 */
#include "devices/firmware_catalog_commands.h"

#include "devices/device_map.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

FirmwareCatalogCommands::FirmwareCatalogCommands(
    FirmwareCatalog catalog, const DeviceMap& devices, QString tempFolder, QObject* parent)
    : QObject(parent)
    , m_catalog(std::move(catalog))
    , m_devices(devices)
    , m_tempFolder(std::move(tempFolder))
{
}

void FirmwareCatalogCommands::registerWith(CommandDispatcher& dispatcher)
{
    dispatcher.route(QStringLiteral("GetFirmwareOffer"), this, &FirmwareCatalogCommands::GetFirmwareOffer);
}

void FirmwareCatalogCommands::GetFirmwareOffer(const QJsonObject& request, ReplyFn reply)
{
    const QString key = commandArgument(request, QStringLiteral("Version"));
    // An empty or unknown key fails at once. A listed device without LastVersionNum yields empty
    // installed text, which the catalog treats as no version.
    if (key.isEmpty() || !m_devices.contains(key)) {
        reply(false, QStringLiteral("GetFirmwareOffer failed: no device ") + key);
        return;
    }
    const QString installed = m_devices.find(key).value(QStringLiteral("LastVersionNum")).toString();
    std::optional<FirmwareOffer> offer = m_catalog.offerFor(key, installed);
    // The update is given a copy of its own: the catalog's image stays as it is, whatever the update does with
    // the file it is given, and the image cannot change while it is written.
    if (offer) {
        // The copy's name depends only on the key's hash, so a later request for the same device
        // replaces the earlier copy. The remove is needed because QFile::copy does not overwrite
        // an existing file.
        const QString copy = QDir(m_tempFolder).filePath(QStringLiteral("tessavine-firmware-%1.bin")
                                                             .arg(QString::number(qHash(key), 16)));
        QFile::remove(copy);
        if (QFile::copy(offer->path, copy)) {
            offer->path = copy;
        } else {
            qInfo("firmware catalog: %s cannot be copied to %s", qUtf8Printable(offer->path), qUtf8Printable(copy));
            // If the copy fails, the offer is dropped, so the reply never names the catalog's own
            // file.
            offer.reset();
        }
    }
    for (const QString& problem : m_catalog.problems())
        qInfo("firmware catalog: %s", qUtf8Printable(problem));
    // From here the reply always succeeds. "Available" and "File" are empty when nothing newer was
    // found or the copy failed.
    const QJsonObject answer { { QStringLiteral("Installed"), installed },
        { QStringLiteral("Available"), offer ? offer->version : QString() },
        { QStringLiteral("File"), offer ? offer->path : QString() } };
    reply(true, QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}
