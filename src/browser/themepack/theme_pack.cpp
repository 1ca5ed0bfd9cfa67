#include "browser/themepack/theme_pack.h"

#include "window/files/file_open.h"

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
    m_entryCount = 0;
    m_storage.clear();
    m_files.clear();
}

bool ThemePack::load(const QString& path)
{
    clear();
    // One read of the whole file: the header, table and data are decoded in place.
    files::FileRead file = files::readRegularFile(path, MaxFileBytes);
    if (!file.ok())
        return false;
    return loadFromBytes(std::move(file.bytes), QFileInfo(path).fileName());
}

void ThemePack::decode(char* plain, const char* stored, qsizetype size, bool subtract, quint8 shift)
{
    // Kept branch-free and on plain bytes so the compiler vectorises it.
    // Fixed-size blocks through a local buffer: no aliasing question for the
    // compiler, so the inner loop vectorises at -O2 (in place works too).
    constexpr qsizetype Block = 64;
    const quint8 delta = subtract ? quint8(256 - shift) : shift;
    qsizetype i = 0;
    for (; i + Block <= size; i += Block) {
        quint8 block[Block];
        std::memcpy(block, stored + i, Block);
        for (quint8& b : block)
            b = quint8(b + delta);
        std::memcpy(plain + i, block, Block);
    }
    for (; i < size; ++i)
        plain[i] = char(quint8(stored[i]) + delta);
}

QString ThemePack::keyFor(const QString& entryName, const QString& packFileName)
{
    const QString base = packFileName.left(packFileName.size() - 4);
    const int index = entryName.indexOf(base);
    return entryName.mid(index + base.size() + 1);
}

bool ThemePack::loadFromBytes(QByteArray bytes, const QString& fileName)
{
    clear();
    if (bytes.size() < HeaderSize)
        return false;
    const char* head = bytes.constData();
    const qint32 count = qint32(readLe32(head + 12));
    if (!zeroTerminatedEquals(head, 6, "DBPAK") || count <= 0 || !zeroTerminatedEquals(head + 6, 4, "1.0"))
        return false;
    m_header = QByteArray(head, HeaderSize);
    const bool subtract = head[16] != 0;
    const auto shift = quint8(head[17]);

    // Table and data areas may lie anywhere, even over the header, and every
    // byte read through them is transformed: one in-place pass over the whole
    // file serves them all.
    m_storage = std::move(bytes);
    const qsizetype fileSize = m_storage.size();
    decode(m_storage.data(), m_storage.constData(), fileSize, subtract, shift);
    const char* data = m_storage.constData();

    // A count the file cannot hold yields only the entries that are there whole.
    m_entryCount = int(qMin<qint64>(count, (fileSize - HeaderSize) / EntrySize));
    m_loaded = true;

    for (int i = 0; i < m_entryCount; ++i) {
        const char* entry = data + HeaderSize + qsizetype(i) * EntrySize;
        const char* name = entry + NameOffset;
        const void* end = std::memchr(name, 0, NameSize);
        if (!end)
            continue; // a name without its terminating 0 is not a name
        const quint64 size = readLe32(entry + SizeOffset);
        const quint64 offset = readLe32(entry + DataOffsetOffset);
        // An area running past the end keeps only the bytes that are there.
        const quint64 available = offset < quint64(fileSize) ? quint64(fileSize) - offset : 0;
        const auto length = int(qMin(size, available));
        const QString key = keyFor(QString::fromUtf8(name, int(static_cast<const char*>(end) - name)), fileName);
        m_files.insert(key, Area { length > 0 ? int(offset) : 0, length });
    }
    return true;
}

QByteArray ThemePack::lookup(const QString& key) const
{
    const auto it = m_files.constFind(key);
    if (it == m_files.cend() || it->size == 0)
        return QByteArray();
    // A copy: what a caller keeps must not depend on the pack's lifetime.
    return QByteArray(m_storage.constData() + it->offset, it->size);
}

QVector<QByteArray> ThemePack::entries() const
{
    QVector<QByteArray> entries;
    entries.reserve(m_entryCount);
    for (int i = 0; i < m_entryCount; ++i)
        entries.append(m_storage.mid(HeaderSize + i * EntrySize, EntrySize));
    return entries;
}
