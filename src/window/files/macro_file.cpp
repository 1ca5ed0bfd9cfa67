#include "window/files/macro_file.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>

namespace files {

QByteArray encodeMacroFile(const QString& macroText)
{
    QByteArray contents;
    QDataStream stream(&contents, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_1);
    stream << kMacroMagic << macroText.toUtf8().toBase64();
    return contents;
}

std::optional<QString> decodeMacroFile(const QByteArray& contents)
{
    QDataStream stream(contents);
    stream.setVersion(QDataStream::Qt_5_1);
    quint32 magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != kMacroMagic)
        return std::nullopt;
    // The length is checked against what is really there before anything is read,
    // so a lying length field never makes us allocate it.
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    if (length == 0xFFFFFFFFu) // the stream's way of writing a null array
        return QString();
    if (length > kMacroMaxBytes)
        return std::nullopt;
    const qint64 offset = 8;
    if (static_cast<qint64>(length) > contents.size() - offset)
        return std::nullopt;
    const QByteArray base64 = contents.mid(offset, static_cast<int>(length));
    return QString::fromUtf8(QByteArray::fromBase64(base64));
}

QString macroFileName(const QString& chosenPath)
{
    const QFileInfo info(chosenPath);
    QString name = info.fileName();
    name.remove(QStringLiteral(".macro"));
    name += QStringLiteral("_游戏宏.macro");
    return info.dir().filePath(name);
}

} // namespace files
