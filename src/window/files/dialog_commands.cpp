/*
 * Routes five page commands to file dialogs and answers each through its reply callback. The save
 * and open dialogs reply with the chosen path. SaveCommand writes a request's command text as a
 * macro file and LoadCommand reads one back, both starting in the Documents folder of the home
 * folder. openFileDialogEx, SaveCommand and LoadCommand send no reply when the dialog is
 * cancelled, while the other two reply false.
 */
#include "window/files/dialog_commands.h"

#include "platform/file_dialogs.h"
#include "window/files/file_open.h"
#include "window/files/macro_file.h"
#include "window/files/page_files.h"

#include <QFile>

DialogCommands::DialogCommands(FileDialogs& dialogs, QWidget* parent, QString homeFolder)
    : m_dialogs(dialogs)
    , m_parent(parent)
    , m_home(std::move(homeFolder))
{
}

void DialogCommands::registerWith(CommandDispatcher& dispatcher)
{
    // Command names are matched exactly as written, mixed capitalisation included.
    dispatcher.route(QStringLiteral("saveFileDialog"), this, &DialogCommands::saveFileDialog);
    dispatcher.route(QStringLiteral("OpenFileDialog"), this, &DialogCommands::OpenFileDialog);
    dispatcher.route(QStringLiteral("openFileDialogEx"), this, &DialogCommands::openFileDialogEx);
    dispatcher.route(QStringLiteral("SaveCommand"), this, &DialogCommands::SaveCommand);
    dispatcher.route(QStringLiteral("LoadCommand"), this, &DialogCommands::LoadCommand);
}

QString DialogCommands::documents() const
{
    // This is a plain string join: a home of "/home/u" gives "/home/u/Documents", whether or not
    // that folder exists.
    return m_home + QStringLiteral("/Documents");
}

void DialogCommands::saveFileDialog(const QJsonObject&, ReplyFn reply)
{
    const QString path
        = m_dialogs.saveFileName(m_parent, QStringLiteral("保存为"), documents(), QStringLiteral("pfd文件(*.pfd)"));
    if (path.isEmpty())
        reply(false, QStringLiteral("doesn't select file"));
    else
        reply(true, path);
}

void DialogCommands::OpenFileDialog(const QJsonObject&, ReplyFn reply)
{
    const QString path = m_dialogs.openFileName(m_parent, QStringLiteral("Open"), documents(), QStringLiteral("*"));
    if (path.isEmpty()) {
        reply(false, QStringLiteral("doesn't select file"));
        return;
    }
    // Only this dialog emits fileChosen, and it does so before replying.
    emit fileChosen(path);
    reply(true, path);
}

void DialogCommands::openFileDialogEx(const QJsonObject&, ReplyFn reply)
{
    const QString path = m_dialogs.openFileName(m_parent, QStringLiteral("打开"), QString(), QString());
    if (!path.isEmpty())
        reply(true, path);
}

void DialogCommands::SaveCommand(const QJsonObject& request, ReplyFn reply)
{
    // A request without CommandString gets no reply and opens no dialog.
    if (!request.contains(QLatin1String("CommandString")))
        return;
    const QString chosen
        = m_dialogs.saveFileName(m_parent, QStringLiteral("Save"), documents(), QStringLiteral("macro(*.macro)"));
    if (chosen.isEmpty())
        return;
    if (!files::writeAtomically(
            chosen, files::encodeMacroFile(commandArgument(request, QStringLiteral("CommandString"))))) {
        reply(false, QStringLiteral("SaveCommand is failed!"));
        return;
    }
    // A rename never replaces a file of that name; the macro then keeps the chosen name.
    QFile::rename(chosen, files::macroFileName(chosen));
    reply(true, QStringLiteral("SaveCommand Success!"));
}

void DialogCommands::LoadCommand(const QJsonObject&, ReplyFn reply)
{
    const QString chosen = m_dialogs.openFileName(
        m_parent, QStringLiteral("OpenFileDialog"), documents(), QStringLiteral("macro(*.macro)"));
    if (chosen.isEmpty())
        return;
    // Only a regular file, never more than the largest macro a file may hold: a FIFO chosen in the dialog
    // would block the client.
    const files::FileRead file = files::readRegularFile(chosen, qint64(files::kMacroMaxBytes) + 8);
    // A failed read and text that does not decode both give the same failure reply.
    const std::optional<QString> text = file.ok() ? files::decodeMacroFile(file.bytes) : std::nullopt;
    if (!text) {
        reply(false, QStringLiteral("LoadCommand file failed!"));
        return;
    }
    // The loaded text also goes to the debug output.
    qDebug("%s", qPrintable(*text));
    reply(true, *text);
}
