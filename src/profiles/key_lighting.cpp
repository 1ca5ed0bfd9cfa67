#include "profiles/key_lighting.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// Names are compared as 16 UTF-16 units, zero-padded, so that a 16-unit window
// of the page's text compares in two vector steps; the longest name has 11.
constexpr int kWindow = 16;

// Open addressing over the names, so a frame looks its keys up without building
// a text per item.
class PositionTable {
public:
    PositionTable()
    {
        m_slots.fill(-1);
        for (int p = 0; p < kPositions; ++p) {
            const int size = int(std::strlen(kNames[p]));
            m_sizes[size_t(p)] = size;
            std::fill(m_padded[size_t(p)].begin(), m_padded[size_t(p)].end(), u'\0');
            std::copy(kNames[p], kNames[p] + size, m_padded[size_t(p)].begin());
            if (size == 0)
                continue;
            uint i = hash(name(p));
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
            if (this->name(p) == name)
                return p;
        }
    }

#if defined(__SSE2__) && defined(__x86_64__)
    // find() for a name of size units (0 to 15) that starts a window of 16
    // units already loaded as lo and hi. Only a miss at the first slot takes
    // the probing loop.
    int findWindow(const QChar* name, int size, __m128i lo, __m128i hi) const
    {
        if (size == 0)
            return -1;
        const int p = m_slots[hash(QStringView(name, size))];
        if (p < 0)
            return -1;
        const auto* padded = reinterpret_cast<const __m128i*>(m_padded[size_t(p)].data());
        const uint equal = uint(_mm_movemask_epi8(_mm_cmpeq_epi16(lo, _mm_load_si128(padded))))
            | uint(_mm_movemask_epi8(_mm_cmpeq_epi16(hi, _mm_load_si128(padded + 1)))) << 16;
        const uint wanted = (1u << (2 * size)) - 1;
        if (m_sizes[size_t(p)] == size && (equal & wanted) == wanted)
            return p;
        return find(QStringView(name, size));
    }
#endif

private:
    static constexpr uint kMask = 511;

    QStringView name(int p) const
    {
        return QStringView(m_padded[size_t(p)].data(), m_sizes[size_t(p)]);
    }

    // Chosen so that the shipped names fall in distinct slots: one compare per lookup.
    static uint hash(QStringView name)
    {
        const uint secondLast = name.size() > 1 ? name.at(name.size() - 2).unicode() : 0u;
        return (uint(name.size()) * 2u + name.front().unicode() * 56u + secondLast * 7u + name.back().unicode())
            & kMask;
    }

    std::array<int, kMask + 1> m_slots;
    std::array<int, kPositions> m_sizes;
    alignas(16) std::array<std::array<char16_t, kWindow>, kPositions> m_padded;
};

const PositionTable& positionTable()
{
    static const PositionTable table;
    return table;
}

// Value of each hexadecimal digit among the ASCII characters, -1 for the rest.
constexpr std::array<signed char, 128> kHexDigits = [] {
    std::array<signed char, 128> digits {};
    for (int c = 0; c < 128; ++c)
        digits[size_t(c)] = c >= '0' && c <= '9' ? char(c - '0')
            : c >= 'a' && c <= 'f'               ? char(c - 'a' + 10)
            : c >= 'A' && c <= 'F'               ? char(c - 'A' + 10)
                                                 : -1;
    return digits;
}();

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    return u < kHexDigits.size() ? kHexDigits[u] : -1;
}

// The 24-bit colour of the six hexadecimal digits at digits; -1 when one is not.
int colourValue(const QChar* digits)
{
    // Without a branch per digit: a bad digit's -1 shows in the sign of "bad".
    int value = 0;
    int bad = 0;
    for (int i = 0; i < 6; ++i) {
        const int digit = hexDigit(digits[i]);
        bad |= digit;
        value = value << 4 | (digit & 0xF);
    }
    return bad < 0 ? -1 : value;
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

namespace {

// Byte by byte: building the three bytes elsewhere and copying them costs a
// stalled load per key.
void setColour(char* keys, int position, int rgb)
{
    char* const at = keys + 3 * position;
    at[0] = char(rgb >> 16);
    at[1] = char(rgb >> 8);
    at[2] = char(rgb);
}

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

#if defined(__SSE2__) && defined(__x86_64__)
// lightShortItem() for an item followed by a separator, with 16 units readable
// at from: the name, the colour and the separator are checked with a few
// vector steps and no loop whose length changes from item to item. Null when
// the item is not a known key with a colour of that shape; lightShortItem()
// then looks at it unit by unit.
const QChar* lightWindowItem(const lighting::PositionTable& table, char* keys, const QChar* from, const QChar* end)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
    const __m128i hashMark = _mm_set1_epi16('#');
    const uint hashes = uint(_mm_movemask_epi8(_mm_cmpeq_epi16(lo, hashMark)))
        | uint(_mm_movemask_epi8(_mm_cmpeq_epi16(hi, hashMark))) << 16;
    if (hashes == 0)
        return nullptr;
    // A name that is a key's holds no quote, so finding the key also shows that
    // no separator hides in the name.
    const int size = __builtin_ctz(hashes) / 2; // two mask bits per unit
    const QChar* const hash = from + size;
    const QChar* const after = hash + 7;
    if (end - after < 3 || after[2] != QLatin1Char('"'))
        return nullptr;
    const int p = table.findWindow(from, size, lo, hi);
    if (p < 0)
        return nullptr;

    // Six hexadecimal digits, then the separator's quote and comma.
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash + 1));
    const __m128i lower = _mm_or_si128(units, _mm_set1_epi16(0x20)); // 'A'-'F' as 'a'-'f'
    const __m128i isDigit = _mm_and_si128(
        _mm_cmpgt_epi16(units, _mm_set1_epi16('0' - 1)), _mm_cmplt_epi16(units, _mm_set1_epi16('9' + 1)));
    const __m128i isLetter = _mm_and_si128(
        _mm_cmpgt_epi16(lower, _mm_set1_epi16('a' - 1)), _mm_cmplt_epi16(lower, _mm_set1_epi16('f' + 1)));
    const __m128i isSeparator = _mm_cmpeq_epi16(units, _mm_setr_epi16(0, 0, 0, 0, 0, 0, '"', ','));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(isDigit, isLetter), isSeparator)) != 0xFFFF)
        return nullptr;
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDigit, _mm_sub_epi16(units, _mm_set1_epi16('0'))),
        _mm_andnot_si128(isDigit, _mm_sub_epi16(lower, _mm_set1_epi16('a' - 10))));
    // Pairs of digits to bytes: red, green and blue in the low three bytes.
    const __m128i pairs = _mm_madd_epi16(nibbles, _mm_setr_epi16(16, 1, 16, 1, 16, 1, 0, 0));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(pairs, pairs), pairs);
    const auto rgb = uint(_mm_cvtsi128_si32(bytes));
    char* const at = keys + 3 * p;
    at[0] = char(rgb);
    at[1] = char(rgb >> 8);
    at[2] = char(rgb >> 16);
    return after;
}
#endif

// The common item "NAME#RRGGBB" with the separator (or the end) right after the
// six hexadecimal digits: then the item is exactly that, as neither part can
// hold a quote or a second "#". Lights the key and returns where the item ends;
// null for any other item, which then takes the plain way.
const QChar* lightShortItem(const lighting::PositionTable& table, char* keys, const QChar* from, const QChar* end)
{
#if defined(__SSE2__) && defined(__x86_64__)
    if (end - from >= lighting::kWindow) {
        if (const QChar* stop = lightWindowItem(table, keys, from, end))
            return stop;
    }
#endif
    const QChar* hash = from;
    while (hash != end && *hash != QLatin1Char('#') && *hash != QLatin1Char('"'))
        ++hash;
    if (hash == end || *hash != QLatin1Char('#') || end - hash < 7)
        return nullptr;
    const QChar* const after = hash + 7;
    if (after != end && !isSeparator(after, end))
        return nullptr;
    const int rgb = lighting::colourValue(hash + 1);
    if (rgb < 0)
        return nullptr;
    const int p = table.find(QStringView(from, hash));
    if (p >= 0)
        setColour(keys, p, rgb);
    return after;
}

} // namespace

KeyLighting::KeyLighting()
    : m_frame(lighting::kFrameSize, '\0')
{
    static const char header[lighting::kHeaderSize]
        = { 0x05, 0x02, char(0xBB), char(0xAA), 0x07, 0x00, char(0xF8), 0x01 };
    m_frame.replace(0, lighting::kHeaderSize, header, lighting::kHeaderSize);
}

char* KeyLighting::darkenKeys()
{
    // Only keys an earlier call lit hold colour, so clearing every position
    // darkens exactly those; one fill is cheaper than remembering them.
    char* const keys = m_frame.data() + lighting::kHeaderSize;
    std::fill_n(keys, 3 * lighting::kPositions, '\0');
    return keys;
}

void KeyLighting::applyItem(char* keys, QStringView item)
{
    const QChar* const begin = item.data();
    const QChar* const end = begin + item.size();
    const QChar* const hash = std::find(begin, end, QLatin1Char('#'));
    if (hash == end || std::find(hash + 1, end, QLatin1Char('#')) != end)
        return;
    const int p = lighting::keyPosition(QStringView(begin, hash));
    if (p < 0 || end - hash != 7)
        return;
    const int rgb = lighting::colourValue(hash + 1);
    if (rgb >= 0)
        setColour(keys, p, rgb);
}

const QByteArray& KeyLighting::apply(const QStringList& items)
{
    char* const keys = darkenKeys();
    for (const QString& item : items)
        applyItem(keys, item);
    return m_frame;
}

const QByteArray& KeyLighting::applyJoined(QStringView items)
{
    char* const keys = darkenKeys();
    const lighting::PositionTable& table = lighting::positionTable();
    const QChar* const end = items.data() + items.size();
    const QChar* from = items.data();
    for (;;) {
        const QChar* stop = lightShortItem(table, keys, from, end);
        if (!stop) {
            stop = nextSeparator(from, end);
            applyItem(keys, QStringView(from, stop));
        }
        if (stop == end)
            break;
        from = stop + 3;
    }
    return m_frame;
}
