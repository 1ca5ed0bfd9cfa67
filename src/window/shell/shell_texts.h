#pragma once

#include <QLocale>
#include <QString>

// The shell's own texts (tray menu, window menu) in the system's language:
// English and French where it asks for them, the client's Chinese otherwise.
namespace shell {

enum class Text { OpenMainWindow, QuitClient, Restore, Minimise, Maximise, Close, GameMode, StillRunning, MusicPlaying };

QString text(Text id, const QLocale& locale = QLocale::system());

} // namespace shell
