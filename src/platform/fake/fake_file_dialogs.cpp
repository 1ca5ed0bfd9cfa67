/*
 * Both dialogs go through answer, which records the call, using save to tell which dialog was
 * shown, and returns the next queued path.
 */
#include "platform/fake/fake_file_dialogs.h"

QString FakeFileDialogs::saveFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return answer(true, parent, caption, folder, filter);
}

QString FakeFileDialogs::openFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return answer(false, parent, caption, folder, filter);
}

QString FakeFileDialogs::answer(
    bool save, QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // Only whether a parent was given is kept, not the pointer.
    m_shown.append(Shown { save, caption, folder, filter, parent != nullptr });
    // An exhausted script answers with an empty path, as a cancelled dialog would.
    return m_answers.isEmpty() ? QString() : m_answers.dequeue();
}
