#pragma once

#include "platform/url_opener.h"

// The desktop's opener for the URL's scheme (xdg-open through Qt).
class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};
