#pragma once

#include "platform/url_opener.h"

#include <QList>

// Records every URL it is asked to open and opens none; refuses them all when told to.
class FakeUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return !refuseAll;
    }
    QList<QUrl> opened;
    bool refuseAll = false;
};
