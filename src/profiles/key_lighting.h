#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// Per-key lighting: six rows of 21 positions, each key a fixed position in a
// 1024-byte frame.
namespace lighting {

constexpr int kPositions = 126;
constexpr int kFrameSize = 1024;
constexpr int kHeaderSize = 8;

// The key name of every position; empty where the matrix has no key.
const QStringList& keyNames();
// Position of name, compared exactly; -1 for an unknown or empty name.
int keyPosition(QStringView name);

} // namespace lighting

// The frame the device shows. Each call lights exactly its own keys: keys lit
// before and not named again go dark.
class KeyLighting {
public:
    KeyLighting();

    // Applies items ("NAME#RRGGBB") to the frame. Items without exactly one "#",
    // unknown names and colours that are not six hexadecimal digits light nothing;
    // a named key with a bad colour is still darkened by the next call.
    const QByteArray& apply(const QStringList& items);
    // The same for items joined by the three characters "," (quote, comma, quote),
    // as the page's array arrives once its brackets are cut off.
    const QByteArray& applyJoined(QStringView items);
    const QByteArray& frame() const { return m_frame; }

private:
    // Darkens every key; returns where the keys' colours start in the frame.
    char* darkenKeys();
    static void applyItem(char* keys, QStringView item);

    QByteArray m_frame;
};
