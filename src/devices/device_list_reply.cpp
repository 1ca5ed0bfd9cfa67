#include "devices/device_list_reply.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The longest a unit grows when escaped: "\u001f".
constexpr int kMaxEscaped = 6;

bool needsEscape(ushort u)
{
    return u < 0x20 || u == '"' || u == '\\' || QChar::isSurrogate(u);
}

template <std::size_t N> QChar* writeLiteral(QChar* w, const char16_t (&text)[N])
{
    std::memcpy(static_cast<void*>(w), text, (N - 1) * sizeof(char16_t));
    return w + (N - 1);
}

QChar* writeEscape(QChar* w, ushort u)
{
    *w++ = QLatin1Char('\\');
    switch (u) {
    case '"':
    case '\\':
        *w++ = QChar(u);
        return w;
    case '\b':
        *w++ = QLatin1Char('b');
        return w;
    case '\f':
        *w++ = QLatin1Char('f');
        return w;
    case '\n':
        *w++ = QLatin1Char('n');
        return w;
    case '\r':
        *w++ = QLatin1Char('r');
        return w;
    case '\t':
        *w++ = QLatin1Char('t');
        return w;
    default:
        *w++ = QLatin1Char('u');
        for (int shift = 12; shift >= 0; shift -= 4)
            *w++ = QLatin1Char("0123456789abcdef"[(u >> shift) & 0xF]);
        return w;
    }
}

// Writes text as a JSON string at w, which has room for kMaxEscaped units per
// unit of text plus the quotes; returns the end of what was written.
QChar* writeString(QChar* w, QStringView text)
{
    *w++ = QLatin1Char('"');
    const QChar* c = text.data();
    const QChar* const end = c + text.size();
    while (c != end) {
#if defined(__SSE2__)
        // Eight units a step while none needs escaping. A step is stored
        // whole even when it ends early: the room for escapes takes it.
        const __m128i topBit = _mm_set1_epi16(short(0x8000));
        const __m128i controlLimit = _mm_set1_epi16(short(0x8000 + 0x20)); // u < 0x20, unsigned
        while (end - c >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
            const __m128i special
                = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(units, topBit), controlLimit),
                                   _mm_cmpeq_epi16(units, _mm_set1_epi16('"'))),
                    _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\\')),
                        _mm_cmpeq_epi16(
                            _mm_and_si128(units, _mm_set1_epi16(short(0xF800))), _mm_set1_epi16(short(0xD800)))));
            const int mask = _mm_movemask_epi8(special);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), units);
            const int plain = mask ? __builtin_ctz(uint(mask)) / 2 : 8;
            w += plain;
            c += plain;
            if (mask)
                break;
        }
        if (c == end)
            break;
#endif
        const ushort u = c->unicode();
        if (!needsEscape(u)) {
            *w++ = *c++;
        } else if (QChar::isHighSurrogate(u) && c + 1 != end && c[1].isLowSurrogate()) {
            // A surrogate pair is a character like any other; only a lone half
            // cannot be written as UTF-8 and is escaped.
            *w++ = *c++;
            *w++ = *c++;
        } else {
            w = writeEscape(w, u);
            ++c;
        }
    }
    *w++ = QLatin1Char('"');
    return w;
}

// Room for one device: every member's name and punctuation, and each text at
// its longest.
int roomFor(const DeviceInfo& device)
{
    const int texts = device.devicePath().size() + device.krVersion().size() + device.lastVersionNum().size()
        + device.sn().size() + device.version().size();
    return 128 + kMaxEscaped * texts;
}

} // namespace

QString deviceListReply(const DeviceMapData& devices)
{
    int room = 2;
    for (const DeviceInfo& device : devices)
        room += roomFor(device);
    QString out(room, Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* w = begin;
    *w++ = QLatin1Char('[');
    for (const DeviceInfo& device : devices) {
        if (w != begin + 1)
            *w++ = QLatin1Char(',');
        *w++ = QLatin1Char('{');
        // The members in name order, as a JSON object keeps them.
        if (device.kind() != DeviceInfo::Kind::ThirdKind) {
            w = writeString(writeLiteral(w, u"\"DevicePath\":"), device.devicePath());
            *w++ = QLatin1Char(',');
        }
        if (device.kind() == DeviceInfo::Kind::Collection02) {
            w = writeString(writeLiteral(w, u"\"KRVersion\":"), device.krVersion());
            w = writeString(writeLiteral(w, u",\"LastVersionNum\":"), device.lastVersionNum());
            w = writeString(writeLiteral(w, u",\"Sn\":"), device.sn());
            *w++ = QLatin1Char(',');
        }
        w = writeString(writeLiteral(w, u"\"Version\":"), device.version());
        *w++ = QLatin1Char('}');
    }
    *w++ = QLatin1Char(']');
    out.truncate(int(w - begin));
    return out;
}
