#include "app/application.h"

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Windows come and go (the main window hides to the tray, pop-up views close, the console has none on
    // screen): only a quit request ends the program.
    setQuitOnLastWindowClosed(false);
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "-autostart") == 0)
            m_autostart = true;
    }
}

void Application::start(const Services& services)
{
    m_channel.start(services);
}
