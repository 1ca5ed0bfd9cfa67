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
            uint i = qHash(QStringView(m_names[p])) & kMask;
            while (m_slots[i] >= 0)
                i = (i + 1) & kMask;
            m_slots[i] = p;
        }
    }

    int find(QStringView name) const
    {
        if (name.isEmpty())
            return -1;
        for (uint i = qHash(name) & kMask;; i = (i + 1) & kMask) {
            const int p = m_slots[i];
            if (p < 0)
                return -1;
            if (QStringView(m_names[p]) == name)
                return p;
        }
    }

private:
    static constexpr uint kMask = 255;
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

const QByteArray& KeyLighting::apply(const QStringList& items)
{
    char* bytes = m_frame.data();
    for (const int p : qAsConst(m_litPositions))
        std::fill_n(bytes + lighting::kHeaderSize + 3 * p, 3, '\0');
    m_litPositions.clear();

    for (const QString& item : items) {
        const int hash = item.indexOf(QLatin1Char('#'));
        if (hash < 0 || item.indexOf(QLatin1Char('#'), hash + 1) >= 0)
            continue;
        const int p = lighting::keyPosition(QStringView(item).left(hash));
        if (p < 0)
            continue;
        m_litPositions.append(p);
        std::array<char, 3> rgb;
        if (!lighting::parseColour(QStringView(item).mid(hash + 1), &rgb))
            continue;
        std::copy(rgb.begin(), rgb.end(), bytes + lighting::kHeaderSize + 3 * p);
    }
    return m_frame;
}
