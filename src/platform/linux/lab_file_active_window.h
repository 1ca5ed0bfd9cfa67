#pragma once

#include "platform/active_window.h"

#include <optional>

class ReplacedFileWatcher;

// The active program as a device lab tells it, for a client with no desktop of its own (the console):
// the lab file's "activeProgram" (no member, or one that is not a text, is no window), followed as
// `tessavine-lab focus` changes the file.
class LabFileActiveWindow : public ActiveWindow {
    Q_OBJECT
public:
    explicit LabFileActiveWindow(const QString& labPath, QObject* parent = nullptr);

    bool start() override;
    void stop() override;
    bool isWatching() const override;
    QString activeProgram() const override { return m_program; }
    QString limitation() const override { return {}; }

private:
    void check();
    // The file's program; nothing when the file cannot be read as a JSON object.
    std::optional<QString> readProgram() const;

    ReplacedFileWatcher* m_watcher;
    QString m_program;
};
