// Waits until something is drawn on the X screen, then saves a screenshot of it.
// Usage: grab_screen OUT.png [SECONDS]; exit status 0 when the screen showed a window in time.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {

// A bare Xvfb screen is one colour; a window with a page on it has many.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            seen.insert(image.pixel(x, y));
    }
    return seen.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: grab_screen OUT.png [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60;
    QImage image;
    for (int tries = 0; tries < seconds * 2; ++tries) {
        image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (colours(image) >= 16)
            break;
        QThread::msleep(500);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "grab_screen: cannot write %s\n", argv[1]);
        return 1;
    }
    const int found = colours(image);
    std::printf("grab_screen: %dx%d, %d colours\n", image.width(), image.height(), found);
    return found >= 16 ? 0 : 1;
}
