#pragma once

#include <QUrl>

// Opens a URL outside the client (the desktop's default browser or handler).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
};
