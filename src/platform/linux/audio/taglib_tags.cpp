#include "platform/linux/audio/taglib_tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

namespace {

QString fromTagLib(const TagLib::String& text)
{
    return QString::fromUtf8(text.toCString(true));
}

} // namespace

TrackTags readTaglibTags(const QString& path)
{
    TrackTags tags;
    // No audio properties: only the tags are wanted, and reading them is cheaper.
    TagLib::FileRef file(path.toUtf8().constData(), false);
    if (file.isNull() || !file.tag())
        return tags;
    const TagLib::Tag* tag = file.tag();
    const auto put = [&tags](const char* name, const QString& value) {
        if (!value.isEmpty())
            tags.insert(QString::fromLatin1(name), value);
    };
    put("Title", fromTagLib(tag->title()));
    put("Artist", fromTagLib(tag->artist()));
    put("Album", fromTagLib(tag->album()));
    put("Comment", fromTagLib(tag->comment()));
    put("Genre", fromTagLib(tag->genre()));
    if (tag->year() > 0)
        put("Year", QString::number(tag->year()));
    if (tag->track() > 0)
        put("TrackNum", QString::number(tag->track()));

    // The rest have no accessor of their own; formats name them differently in the property map.
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto property = [&properties](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const auto it = properties.find(key);
            if (it != properties.end() && !it->second.isEmpty())
                return fromTagLib(it->second.front());
        }
        return QString();
    };
    put("AlbumArtist", property({ "ALBUMARTIST" }));
    put("Composer", property({ "COMPOSER" }));
    put("OriginalArtist", property({ "ORIGINALARTIST" }));
    put("Copyright", property({ "COPYRIGHT" }));
    put("URL", property({ "URL", "ARTISTWEBPAGE", "FILEWEBPAGE" }));
    put("Encoder", property({ "ENCODEDBY", "ENCODER", "ENCODING" }));
    put("Publisher", property({ "LABEL", "PUBLISHER", "ORGANIZATION" }));
    return tags;
}
