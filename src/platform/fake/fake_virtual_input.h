#pragma once

#include "platform/virtual_input.h"

#include <QMutex>
#include <QPoint>
#include <QStringList>
#include <QVector>

#include <atomic>

// A virtual device in memory: records every report, pointer move and typed text.
class FakeVirtualInput : public VirtualInput {
public:
    bool open() override;
    bool sendReport(const QByteArray& report) override;
    bool moveCursor(int x, int y) override;
    bool typeText(const QString& text) override;
    void close() override;
    void releaseNow() override;

    // Test controls: whether open() succeeds, whether reports are delivered.
    void setOpenable(bool openable);
    void setFailing(bool failing);
    bool isOpen() const;
    int closeCount() const;
    int emergencyReleases() const { return m_emergencyReleases.load(); }
    QVector<QByteArray> writtenReports() const;
    QVector<QPoint> cursorMoves() const;
    QStringList typedTexts() const;
    void clear();

private:
    mutable QMutex m_mutex;
    bool m_openable = true;
    bool m_failing = false;
    bool m_open = false;
    int m_closes = 0;
    std::atomic<int> m_emergencyReleases { 0 };
    QVector<QByteArray> m_reports;
    QVector<QPoint> m_moves;
    QStringList m_texts;
};
