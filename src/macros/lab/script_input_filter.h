#pragma once

#include "platform/input_filter.h"

#include <QJsonObject>
#include <QVector>

#include <atomic>
#include <optional>
#include <sys/types.h>
#include <utility>

class InputLabLog;

// Strokes of the input lab, replayed from a JSON-lines script once the replay starts, each at
// its "at" time: {"at":MS,"device":1..10,"code":C,"state":S} for keys,
// {"at":MS,"device":11..20,"buttons":B,"x":X,"y":Y,"rolling":R} for mice, optionally
// "hwid":"...". Strokes written back become {"pass":{...}} lines of the log. The devices it
// takes are those the script plays ("lab keyboard 1"); closed and opened again, it goes on
// from the stroke it had reached.
class ScriptInputFilter : public InputFilter {
public:
    explicit ScriptInputFilter(InputLabLog* log);

    // The largest script read: a day of strokes at a thousand a second is far smaller.
    static constexpr qint64 MaxScriptBytes = 64 * 1024 * 1024;
    // The latest time a stroke may have, in milliseconds: one day.
    static constexpr double MaxAtMs = 24.0 * 3600 * 1000;

    // Reads the script (a regular file of at most MaxScriptBytes); false with an error naming the line
    // when a line is not a stroke.
    bool load(const QString& path, QString* error);
    // The script file read by load (device, inode), so that no one writes over it.
    std::optional<std::pair<dev_t, ino_t>> fileIdentity() const { return m_fileIdentity; }
    // The same from text (for tests and tools).
    bool parse(const QByteArray& text, QString* error);
    int strokeCount() const { return m_strokes.size(); }

    bool available() override { return m_loaded; }
    bool open() override;
    bool receive(InputStroke* stroke) override;
    bool send(const InputStroke& stroke) override;
    void close() override;
    // Nothing is written back as input: nothing to release.
    void releaseNow() override { }

private:
    struct Timed {
        double at = 0;
        InputStroke stroke;
    };
    InputLabLog* m_log;
    QVector<Timed> m_strokes;
    QStringList m_deviceNames;
    int m_next = 0;
    bool m_loaded = false;
    std::optional<std::pair<dev_t, ino_t>> m_fileIdentity;
    std::atomic<bool> m_closed { false };
};

// The JSON form of a stroke, as the script writes it.
QJsonObject strokeToJson(const InputStroke& stroke);
