#include "app/application.h"

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "-autostart") == 0)
            m_autostart = true;
    }
}

void Application::start(const Services& services)
{
    setQuitOnLastWindowClosed(false);
    m_channel.start(services);
}
