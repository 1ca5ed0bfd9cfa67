// The main window under Xvfb with the real browser shows the bundled first page.
#include "browser/client_handler.h"
#include "browser/page_server.h"
#include "browser/themepack/theme_pack_writer.h"
#include "engine/webengine/engine_switches.h"
#include "engine/webengine/webengine.h"
#include "engine/webengine/webengine_browser.h"
#include "engine/webengine/webengine_view.h"
#include "platform/fake/fake_keyboard_layout.h"
#include "support/engine_setup.h"
#include "window/window.h"

#include <QScreen>
#include <QWebEnginePage>
#include <QtTest>

#include <unistd.h>

using namespace engine;
using namespace engine::webengine;

namespace {

constexpr int kLoadTimeout = 30000;

// Pixels of the page's own title text: light on the dark header.
int brightPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() > 180)
                ++count;
        }
    }
    return count;
}

bool isBackground(QRgb pixel)
{
    // True when each channel is within 2 of the reference dark color.
    return qAbs(qRed(pixel) - 0x22) <= 2 && qAbs(qGreen(pixel) - 0x25) <= 2 && qAbs(qBlue(pixel) - 0x29) <= 2;
}

} // namespace

class TestFirstPage : public QObject {
    Q_OBJECT
private slots:
    void mainWindowShowsTheFirstPage()
    {
        QTemporaryDir appDir;
        BrowserClient client(nullptr);
        browser::ClientHandler handler(&client, appDir.path(), nullptr, nullptr);
        WebEngineSettings settings;
        settings.storageFolder = appDir.filePath("storage");
        WebEngine engine(&client, &handler, settings);
        // The window takes its services as plain pointers; every object here is declared before
        // the window, so each outlives it.
        WebEngineViewFactory views(&engine);
        FakeKeyboardLayout keyboard;
        WindowServices services;
        services.client = &client;
        services.views = &views;
        services.keyboard = &keyboard;
        services.appFolder = appDir.path() + "/";

        QStringList queries;
        Window window(services);
        // Records every query the main view's page sends, without answering any.
        connect(window.mainView(), &View::jsMessage, this,
            [&queries](const QString& text, const QueryCallbackPtr&) { queries.append(text); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The page's script ran: it asked for the devices and follows their changes.
        QTRY_VERIFY_WITH_TIMEOUT(queries.contains(R"({"FuncName":"GetDevicesList"})"), kLoadTimeout);
        const BrowserPtr main = client.mainBrowser();
        QVERIFY(main);
        // The main browser must be on the start address.
        QCOMPARE(main->mainFrame()->url(), Window::startAddress());
        QTRY_VERIFY_WITH_TIMEOUT(engine.registry().contains("DevicesChanged", main->identifier()), kLoadTimeout);

        // And it painted: the dark background, and the light title text in the header.
        const auto painted = [&window] {
            const QImage shot = support::screenshot(&window);
            return shot.width() >= 600 && isBackground(shot.pixel(shot.width() - 20, shot.height() / 2))
                && brightPixels(shot, QRect(20, 10, 300, 50)) > 20;
        };
        QTRY_VERIFY_WITH_TIMEOUT(painted(), kLoadTimeout);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "SKIP: the real browser needs an X display (run under xvfb-run -a)\n");
        return 77;
    }
    // Packs the bundled pages folder under the pack name theme.pak.
    const auto files = collectThemePackFiles(TESSAVINE_PAGES_DIR, "theme.pak");
    // An empty list still builds the setup, so the error below is printed for either failure.
    support::EngineSetup setup(argc, argv, files.value_or(QVector<ThemePackFile> {}));
    if (!files || !setup.isValid()) {
        std::fprintf(stderr, "cannot pack and serve the bundled pages\n");
        return 1;
    }
    QApplication app(setup.argc(), setup.argv());
    TestFirstPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_first_page.moc"
