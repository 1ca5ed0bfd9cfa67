#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace engine::webengine {

// The engine switches the client always runs with: the page host resolved to
// the loopback page server on port, and what running as root requires.
QStringList engineSwitches(const QString& pageHost, int port, bool runningAsRoot);

// The argument vector for the application object: the process's own
// arguments, the switches of QTWEBENGINE_CHROMIUM_FLAGS and the given switches.
// The variable is cleared: while it is set the engine ignores every switch in
// the arguments. Keeps the strings alive as long as the object lives.
class EngineArguments {
public:
    EngineArguments(int argc, char** argv, const QStringList& switches);
    EngineArguments(const EngineArguments&) = delete;
    EngineArguments& operator=(const EngineArguments&) = delete;

    int& argc() { return m_argc; }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
    int m_argc = 0;
};

// Whether the engine's frames go to the screen through Qt Quick's software backend rather than OpenGL: where the
// engine has no GPU (run as root it is started with --disable-gpu; a machine without a render node in /dev/dri has
// none), OpenGL would only be Mesa's software renderer, about 50 MB resident, copying frames drawn in software.
bool useSoftwareCompositing(bool runningAsRoot, bool hasRenderNode);

// Sets what the engine needs in the environment before it starts: no sandbox for root, and the software backend
// where useSoftwareCompositing() says so (QT_QUICK_BACKEND=software, QT_XCB_GL_INTEGRATION=none). Variables the user
// has set are left as they are.
void prepareEngineEnvironment(bool runningAsRoot);

// Registers the custom scheme "tessavine"; must run before the application object exists.
void registerCustomSchemes();

} // namespace engine::webengine
