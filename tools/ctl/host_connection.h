#pragma once

#include "ctl_conversation.h"

#include <QLocalSocket>
#include <QString>

namespace ctl {

// One connection to the running host: requests out, their replies in, one at a time. Blocking; the program has
// nothing else to do meanwhile.
class HostConnection {
public:
    // Connects to the host's socket; false when nothing listens there.
    bool connectTo(const QString& socketPath);
    // Starts a hidden host (program -autostart, its output discarded) and waits up to timeoutMs for its socket.
    bool startHost(const QString& program, const QString& socketPath, int timeoutMs, QString* error);
    // Sends each step's request and hands its reply back until the conversation ends; a reply that does not come
    // within timeoutMs ends it with exit status 1.
    Outcome run(Conversation& conversation, int timeoutMs);

private:
    // The reply to request number; an Other line with text set when it did not come.
    HostLine waitForReply(int number, int timeoutMs, QString* error);

    QLocalSocket m_socket;
};

} // namespace ctl
