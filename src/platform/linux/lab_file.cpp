/*
 * Reads a lab file with the shared bounded regular-file reader; readLabFile parses it as JSON,
 * labFileProblem reports only the reader's refusal.
 */
#include "platform/linux/lab_file.h"

#include "window/files/file_open.h"

#include <QJsonDocument>

std::optional<QJsonObject> readLabFile(const QString& path, QString* error)
{
    const files::FileRead file = files::readRegularFile(path, kLabFileReadLimit);
    if (!file.ok()) {
        if (error)
            *error = file.error;
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes);
    // Broken JSON and a valid array both land here with the same message.
    if (!document.isObject()) {
        if (error)
            *error = path + QStringLiteral(": not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

QString labFileProblem(const QString& path)
{
    const files::FileRead file = files::readRegularFile(path, kLabFileReadLimit);
    // Any other failure, such as a missing file, counts as no problem.
    return file.status == files::FileRead::Refused ? file.error : QString();
}
