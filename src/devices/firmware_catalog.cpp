/*
 * Picks the newest firmware image for a device model from a list of folders. offerFor walks each
 * folder's JSON descriptions in name order and reads each one beneath its folder with a size cap.
 * It then checks the description's shape, filters by model, requires a matching image beside it,
 * and keeps the highest hexadecimal version above the installed one. Each rejected description
 * adds a line to m_problems, which is cleared at the start of every call, so problems() reports
 * only the latest call.
 */
#include "devices/firmware_catalog.h"

#include "window/files/file_open.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Upper bound passed to readBeneath for each description, 64 KiB.
constexpr qint64 MaxDescriptionBytes = 64 * 1024;

// Trims the text and parses it as hexadecimal, so "11" gives 17. Empty or non-hex text gives
// nullopt, which the callers treat as having no version.
std::optional<uint> versionNumber(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? std::optional<uint>(value) : std::nullopt;
}

} // namespace

FirmwareCatalog::FirmwareCatalog(QStringList folders)
    : m_folders(std::move(folders))
{
}

std::optional<FirmwareOffer> FirmwareCatalog::offerFor(const QString& model, const QString& installed) const
{
    m_problems.clear();
    // If the installed text is not hex, current stays empty and any valid image counts as newer.
    const std::optional<uint> current = versionNumber(installed);
    std::optional<FirmwareOffer> best;
    uint bestVersion = 0;
    for (const QString& folder : m_folders) {
        const QDir dir(folder);
        // Sorting by name, together with the strict comparison further down, lets the first
        // description seen win among equal versions.
        const QFileInfoList descriptions = dir.entryInfoList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
        for (const QFileInfo& description : descriptions) {
            const QString name = description.fileName();
            const files::FileRead read = files::readBeneath(dir.absolutePath(), name, MaxDescriptionBytes);
            if (!read.ok()) {
                m_problems << name + QStringLiteral(": cannot be read");
                continue;
            }
            QJsonParseError error;
            // If the document does not parse or its root is not an object, the object is empty, so
            // the version lookup fails as well.
            const QJsonObject object = QJsonDocument::fromJson(read.bytes, &error).object();
            const std::optional<uint> version = versionNumber(object.value(QStringLiteral("version")).toString());
            if (error.error != QJsonParseError::NoError || !version
                || !object.value(QStringLiteral("models")).isArray()) {
                m_problems << name + QStringLiteral(": not {\"models\": [...], \"version\": \"hex\"}");
                continue;
            }
            // The model must match an array entry exactly as a string.
            if (!object.value(QStringLiteral("models")).toArray().contains(QJsonValue(model)))
                continue;
            // completeBaseName keeps everything before the last dot, so "a.b.json" pairs with
            // "a.b.bin".
            const QFileInfo image(dir.filePath(description.completeBaseName() + QStringLiteral(".bin")));
            if (!image.isFile()) {
                m_problems << name + QStringLiteral(": no image ") + image.fileName() + QStringLiteral(" beside it");
                continue;
            }
            // Example: installed "10" (16) with candidates "11" (17) and "0F" (15). The first is
            // taken; the second is skipped because 15 is not above 16.
            if ((current && *version <= *current) || (best && *version <= bestVersion))
                continue;
            // The version is kept as the description's own text, not normalised.
            best = FirmwareOffer { image.absoluteFilePath(), object.value(QStringLiteral("version")).toString() };
            bestVersion = *version;
        }
    }
    return best;
}
