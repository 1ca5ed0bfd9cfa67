#pragma once

#include "platform/active_window.h"

// The active program on demand, reported only while started and only when it changes.
class FakeActiveWindow : public ActiveWindow {
    Q_OBJECT
public:
    using ActiveWindow::ActiveWindow;

    bool start() override
    {
        m_watching = true;
        return true;
    }
    void stop() override { m_watching = false; }
    bool isWatching() const override { return m_watching; }
    QString activeProgram() const override { return m_program; }
    QString limitation() const override { return m_limitation; }

    // The user brings a window of program to the front ("" for none).
    void activate(const QString& program)
    {
        if (program == m_program)
            return;
        m_program = program;
        if (m_watching)
            emit activeProgramChanged(program);
    }
    void setLimitation(const QString& limitation) { m_limitation = limitation; }

private:
    bool m_watching = false;
    QString m_program;
    QString m_limitation;
};
