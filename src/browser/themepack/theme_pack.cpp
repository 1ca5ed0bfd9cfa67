#include "browser/themepack/theme_pack.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

quint32 readLe32(const char* p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(p));
}

bool zeroTerminatedEquals(const char* field, int fieldSize, const char* text)
{
    const size_t length = std::strlen(text);
    return length < size_t(fieldSize) && std::memcmp(field, text, length + 1) == 0;
}

} // namespace

void ThemePack::clear()
{
    m_loaded = false;
    m_header.clear();
    m_entries.clear();
    m_files.clear();
}

bool ThemePack::load(const QString& path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One read of the whole file: the header, table and data are decoded in place.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    return loadFromBytes(bytes, QFileInfo(path).fileName());
}

void ThemePack::decode(char* plain, const char* stored, qsizetype size, bool subtract, quint8 shift)
{
    // Kept branch-free and on plain bytes so the compiler vectorises it.
    const quint8 delta = subtract ? quint8(256 - shift) : shift;
    auto* out = reinterpret_cast<quint8*>(plain);
    const auto* in = reinterpret_cast<const quint8*>(stored);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = quint8(in[i] + delta);
}

QString ThemePack::keyFor(const QString& entryName, const QString& packFileName)
{
    const QString base = packFileName.left(packFileName.size() - 4);
    const int index = entryName.indexOf(base);
    return entryName.mid(index + base.size() + 1);
}

bool ThemePack::loadFromBytes(const QByteArray& bytes, const QString& fileName)
{
    clear();
    if (bytes.size() < HeaderSize)
        return false;
    const char* head = bytes.constData();
    const qint32 count = qint32(readLe32(head + 12));
    if (!zeroTerminatedEquals(head, 6, "DBPAK") || count <= 0 || !zeroTerminatedEquals(head + 6, 4, "1.0"))
        return false;
    m_header = bytes.left(HeaderSize);
    const bool subtract = head[16] != 0;
    const auto shift = quint8(head[17]);

    // Each area is decoded straight from the file bytes into the value it
    // becomes: one pass per byte, and areas may overlap or point anywhere.
    const qsizetype fileSize = bytes.size();
    const char* stored = bytes.constData();

    // A count the file cannot hold yields only the entries that are there whole.
    const qint64 entriesInFile = (fileSize - HeaderSize) / EntrySize;
    const qint64 entryCount = qMin<qint64>(count, entriesInFile);
    m_entries.reserve(int(entryCount));
    for (qint64 i = 0; i < entryCount; ++i) {
        QByteArray entry(EntrySize, Qt::Uninitialized);
        decode(entry.data(), stored + HeaderSize + i * EntrySize, EntrySize, subtract, shift);
        m_entries.append(entry);
    }
    m_loaded = true;

    for (const QByteArray& entry : qAsConst(m_entries)) {
        const char* name = entry.constData() + NameOffset;
        const void* end = std::memchr(name, 0, NameSize);
        if (!end)
            continue; // a name without its terminating 0 is not a name
        const quint64 size = readLe32(entry.constData() + SizeOffset);
        const quint64 offset = readLe32(entry.constData() + DataOffsetOffset);
        // An area running past the end keeps only the bytes that are there.
        const quint64 available = offset < quint64(fileSize) ? quint64(fileSize) - offset : 0;
        const auto length = int(qMin(size, available));
        QByteArray value;
        if (length > 0) {
            value = QByteArray(length, Qt::Uninitialized);
            decode(value.data(), stored + offset, length, subtract, shift);
        }
        const QString key = keyFor(QString::fromUtf8(name, int(static_cast<const char*>(end) - name)), fileName);
        m_files.insert(key, value);
    }
    return true;
}
