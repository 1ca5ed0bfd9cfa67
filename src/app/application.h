#pragma once

#include "app/instance_channel.h"

#include <QApplication>

// The Qt application object: it notes an autostart and, once started, keeps
// running with no window shown while the instance channel guards the single
// instance.
class Application : public QApplication {
    Q_OBJECT
public:
    using Services = InstanceChannel::Services;

    Application(int& argc, char** argv);

    bool autostart() const { return m_autostart; }
    InstanceChannel& channel() { return m_channel; }
    QWidget* mainWindow() const { return m_channel.mainWindow(); }

    // Runs once before the event loop: connects to a running instance, or becomes the instance.
    void start(const Services& services);

public slots:
    void play() { }

private:
    bool m_autostart = false;
    InstanceChannel m_channel;
};
