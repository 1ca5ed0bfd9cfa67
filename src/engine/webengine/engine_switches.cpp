/*
 * Prepares what the web engine reads when it starts: its command-line switches, its environment
 * and the custom scheme. The switches are folded into an argument vector that EngineArguments
 * owns, so that object must live as long as its argc and argv are in use. Environment variables
 * the user has already set are left untouched.
 */
#include "engine/webengine/engine_switches.h"

#include <QDir>
#include <QWebEngineUrlScheme>

namespace engine::webengine {

QStringList engineSwitches(const QString& pageHost, int port, bool runningAsRoot)
{
    QStringList switches;
    if (port > 0)
        switches << QStringLiteral("--host-resolver-rules=MAP ") + pageHost + QStringLiteral(" 127.0.0.1:")
                + QString::number(port);
    if (runningAsRoot)
        switches << QStringLiteral("--disable-gpu") << QStringLiteral("--no-zygote");
    return switches;
}

EngineArguments::EngineArguments(int argc, char** argv, const QStringList& switches)
{
    for (int i = 0; i < argc; ++i)
        m_storage.emplace_back(argv[i]);
    // Split at spaces, as the engine itself would split the variable.
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QByteArray& flag : flags.split(' ')) {
        // Empty pieces from repeated spaces are dropped, so "a  b" gives two switches.
        if (!flag.isEmpty())
            m_storage.push_back(flag);
    }
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QString& s : switches)
        m_storage.push_back(s.toLocal8Bit());
    for (QByteArray& s : m_storage)
        m_pointers.push_back(s.data());
    // argc counts only the strings; the trailing null pointer ends argv without being counted.
    m_argc = int(m_pointers.size());
    m_pointers.push_back(nullptr);
}

bool useSoftwareCompositing(bool runningAsRoot, bool hasRenderNode)
{
    return runningAsRoot || !hasRenderNode;
}

void prepareEngineEnvironment(bool runningAsRoot)
{
    // A value the user has set, even 0, is left as it is.
    if (runningAsRoot && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Any renderD* entry in /dev/dri counts as a render node; a missing directory gives an empty
    // list, and so no render node.
    const bool hasRenderNode
        = !QDir(QStringLiteral("/dev/dri")).entryList({ QStringLiteral("renderD*") }, QDir::System).isEmpty();
    // Both variables are set together, and only when the user has set neither of them.
    if (useSoftwareCompositing(runningAsRoot, hasRenderNode) && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")
        && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_QUICK_BACKEND", "software");
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
}

void registerCustomSchemes()
{
    QWebEngineUrlScheme scheme(QByteArrayLiteral("tessavine"));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace engine::webengine
