#pragma once

#include "platform/file_dialogs.h"

#include <QQueue>
#include <QVector>

// Dialogs answered from a script: each call takes the next queued answer (empty,
// i.e. cancelled, when the script has run out) and is recorded.
class FakeFileDialogs : public FileDialogs {
public:
    struct Shown {
        bool save = false;
        QString caption;
        QString folder;
        QString filter;
        bool hasParent = false;
    };

    QString saveFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QString openFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;

    void queueAnswer(const QString& path) { m_answers.enqueue(path); }
    const QVector<Shown>& shown() const { return m_shown; }

private:
    QString answer(bool save, QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

    QQueue<QString> m_answers;
    QVector<Shown> m_shown;
};
