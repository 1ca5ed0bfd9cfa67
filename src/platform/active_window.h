#pragma once

#include <QObject>
#include <QString>

// Which program the user is working in: the program of the active window, for settings that
// follow the application in front.
class ActiveWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ActiveWindow() override = default;

    // Starts watching; false when the source is unavailable (nothing will be reported).
    virtual bool start() = 0;
    // Stops watching; no signal is emitted afterwards.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
    // The active window's program, its executable's file name ("firefox-esr"); empty when there is
    // no active window or its program cannot be told.
    virtual QString activeProgram() const = 0;
    // Why this source cannot see the active window here (for the log and the doctor); empty when it can.
    virtual QString limitation() const = 0;

signals:
    // The active program changed (program as activeProgram() tells it).
    void activeProgramChanged(const QString& program);
};
