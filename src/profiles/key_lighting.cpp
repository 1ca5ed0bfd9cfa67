#include "profiles/key_lighting.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace lighting {
namespace {

const char* const kNames[kPositions] = {
    // row 0
    "ESC",
    "",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "PRINTSCREEN",
    "SCROLLLOCK",
    "PAUSE",
    "",
    "",
    "",
    "",
    // row 1
    "TILDE",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "0",
    "MINUS",
    "EQUAL",
    "BACKSPACE",
    "INSERT",
    "HOME",
    "PAGEUP",
    "NUMLOCK",
    "NUMSLASH",
    "NUMSTAR",
    "NUMMINUS",
    // row 2
    "TAB",
    "Q",
    "W",
    "E",
    "R",
    "T",
    "Y",
    "U",
    "I",
    "O",
    "P",
    "LBRACKET",
    "RBRACKET",
    "BACKSLASH",
    "DELETE",
    "END",
    "PAGEDOWN",
    "NUM7",
    "NUM8",
    "NUM9",
    "NUMPLUS",
    // row 3
    "CAPSLOCK",
    "A",
    "S",
    "D",
    "F",
    "G",
    "H",
    "J",
    "K",
    "L",
    "SEMICOLON",
    "QUOTE",
    "ENTER",
    "",
    "",
    "",
    "",
    "NUM4",
    "NUM5",
    "NUM6",
    "",
    // row 4
    "LSHIFT",
    "Z",
    "X",
    "C",
    "V",
    "B",
    "N",
    "M",
    "COMMA",
    "PERIOD",
    "SLASH",
    "",
    "RSHIFT",
    "",
    "",
    "UP",
    "",
    "NUM1",
    "NUM2",
    "NUM3",
    "NUMENTER",
    // row 5
    "LCTRL",
    "LWIN",
    "LALT",
    "",
    "",
    "SPACEBAR",
    "",
    "",
    "",
    "RALT",
    "FN",
    "APPKEY",
    "",
    "RCTRL",
    "LEFT",
    "DOWN",
    "RIGHT",
    "NUM0",
    "",
    "NUMPERIOD",
    "",
};

// Open addressing over the names, so a frame looks its keys up without building
// a text per item.
class PositionTable {
public:
    PositionTable()
    {
        m_slots.fill(-1);
        for (int p = 0; p < kPositions; ++p) {
            if (kNames[p][0] == '\0')
                continue;
            m_names[p] = QString::fromLatin1(kNames[p]);
            uint i = hash(QStringView(m_names[p]));
            while (m_slots[i] >= 0)
                i = (i + 1) & kMask;
            m_slots[i] = p;
        }
    }

    int find(QStringView name) const
    {
        if (name.isEmpty())
            return -1;
        for (uint i = hash(name);; i = (i + 1) & kMask) {
            const int p = m_slots[i];
            if (p < 0)
                return -1;
            const QString& candidate = m_names[p];
            if (candidate.size() == name.size() && std::equal(name.begin(), name.end(), candidate.begin()))
                return p;
        }
    }

private:
    static constexpr uint kMask = 511;

    // Chosen so that the shipped names fall in distinct slots: one compare per lookup.
    static uint hash(QStringView name)
    {
        const uint secondLast = name.size() > 1 ? name.at(name.size() - 2).unicode() : 0u;
        return (uint(name.size()) * 2u + name.front().unicode() * 56u + secondLast * 7u + name.back().unicode())
            & kMask;
    }

    std::array<int, kMask + 1> m_slots;
    std::array<QString, kPositions> m_names;
};

const PositionTable& positionTable()
{
    static const PositionTable table;
    return table;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The three colour bytes of six hexadecimal digits; false for anything else.
bool parseColour(QStringView text, std::array<char, 3>* rgb)
{
    if (text.size() != 6)
        return false;
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(text.at(2 * i));
        const int low = hexDigit(text.at(2 * i + 1));
        if (high < 0 || low < 0)
            return false;
        (*rgb)[size_t(i)] = char(high * 16 + low);
    }
    return true;
}

} // namespace

const QStringList& keyNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* name : kNames)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return names;
}

int keyPosition(QStringView name)
{
    return positionTable().find(name);
}

} // namespace lighting

KeyLighting::KeyLighting()
    : m_frame(lighting::kFrameSize, '\0')
{
    static const char header[lighting::kHeaderSize]
        = { 0x05, 0x02, char(0xBB), char(0xAA), 0x07, 0x00, char(0xF8), 0x01 };
    m_frame.replace(0, lighting::kHeaderSize, header, lighting::kHeaderSize);
    m_litPositions.reserve(lighting::kPositions);
}

void KeyLighting::darkenPrevious()
{
    char* bytes = m_frame.data();
    for (const int p : qAsConst(m_litPositions))
        std::fill_n(bytes + lighting::kHeaderSize + 3 * p, 3, '\0');
    m_litPositions.clear();
}

void KeyLighting::applyItem(QStringView item)
{
    const QChar* const begin = item.data();
    const QChar* const end = begin + item.size();
    const QChar* const hash = std::find(begin, end, QLatin1Char('#'));
    if (hash == end || std::find(hash + 1, end, QLatin1Char('#')) != end)
        return;
    lightKey(QStringView(begin, hash), QStringView(hash + 1, end));
}

void KeyLighting::lightKey(QStringView name, QStringView colour)
{
    const int p = lighting::keyPosition(name);
    if (p < 0)
        return;
    m_litPositions.append(p);
    std::array<char, 3> rgb;
    if (!lighting::parseColour(colour, &rgb))
        return;
    std::copy(rgb.begin(), rgb.end(), m_frame.data() + lighting::kHeaderSize + 3 * p);
}

const QByteArray& KeyLighting::apply(const QStringList& items)
{
    darkenPrevious();
    for (const QString& item : items)
        applyItem(item);
    return m_frame;
}

namespace {

bool isSeparator(const QChar* c, const QChar* end)
{
    return end - c >= 3 && c[0] == QLatin1Char('"') && c[1] == QLatin1Char(',') && c[2] == QLatin1Char('"');
}

const QChar* nextSeparator(const QChar* from, const QChar* end)
{
    for (const QChar* c = from; c != end; ++c) {
        if (isSeparator(c, end))
            return c;
    }
    return end;
}

} // namespace

const QByteArray& KeyLighting::applyJoined(QStringView items)
{
    darkenPrevious();
    const QChar* const end = items.data() + items.size();
    const QChar* from = items.data();
    for (;;) {
        // Items are short "NAME#RRGGBB": when the separator stands right after a
        // six-character colour, only the name is scanned. Neither part holds a quote,
        // so no separator hides inside the item.
        const QChar* c = from;
        while (c != end && *c != QLatin1Char('#') && *c != QLatin1Char('"'))
            ++c;
        const QChar* stop = nullptr;
        if (c != end && *c == QLatin1Char('#') && end - c >= 7) {
            const QChar* const after = c + 7;
            if (std::find(c + 1, after, QLatin1Char('"')) == after && (after == end || isSeparator(after, end))) {
                stop = after;
                if (std::find(c + 1, after, QLatin1Char('#')) == after)
                    lightKey(QStringView(from, c), QStringView(c + 1, after));
            }
        }
        if (!stop) {
            stop = nextSeparator(from, end);
            applyItem(QStringView(from, stop));
        }
        if (stop == end)
            break;
        from = stop + 3;
    }
    return m_frame;
}
