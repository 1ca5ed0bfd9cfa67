/*
 * Turns a model configuration's XML into readable names for device regions. fromConfiguration maps
 * each key element's index to a phrase, forModel chooses which built-in configuration to read, and
 * describe looks a property's offset up in that map, naming memory stretches by their address
 * range instead.
 */
#include "keeper/region_words.h"


#include "profiles/drive_resources.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

RegionWords RegionWords::fromConfiguration(const QByteArray& xml)
{
    RegionWords words;
    QXmlStreamReader reader(xml);
    static const QRegularExpression dpiStage(QStringLiteral("^Dpi(\\d+)$"));
    static const QRegularExpression macroSlot(QStringLiteral("^命令(\\d+)$"));
    // Stops at the first XML error, keeping the words read before it.
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name().compare(QLatin1String("key"), Qt::CaseInsensitive) != 0)
            continue;
        // The configurations spell their attributes in either case.
        QString name, index, mode;
        for (const QXmlStreamAttribute& a : reader.attributes()) {
            const QString attribute = a.name().toString().toLower();
            if (attribute == QLatin1String("name"))
                name = a.value().toString();
            else if (attribute == QLatin1String("index"))
                index = a.value().toString();
            else if (attribute == QLatin1String("mode"))
                mode = a.value().toString();
        }
        bool ok = false;
        const int number = index.toInt(&ok);
        // An index that is not a whole number, a key without a name, or an index already seen is
        // skipped, so the first key of an index wins.
        if (!ok || name.isEmpty() || words.m_properties.contains(number))
            continue;
        QString text = name;
        // Stages are counted from zero in the configuration and from one here: "Dpi1" reads "DPI
        // stage 2".
        if (const auto m = dpiStage.match(name); m.hasMatch())
            text = QStringLiteral("DPI stage %1").arg(m.captured(1).toInt() + 1);
        else if (const auto s = macroSlot.match(name); s.hasMatch())
            text = QStringLiteral("macro slot %1").arg(s.captured(1));
        else if (!mode.isEmpty())
            text = QStringLiteral("button %1 of mode %2").arg(name, mode);
        words.m_properties.insert(number, text);
    }
    return words;
}

RegionWords RegionWords::forModel(const QString& model)
{
    // Any model holding "KEY" or "KB", in any case, is read as a keyboard.
    const bool keyboard = model.contains(QLatin1String("KEY"), Qt::CaseInsensitive)
        || model.contains(QLatin1String("KB"), Qt::CaseInsensitive);
    drive::initResources();
    return fromConfiguration(drive::readResource(keyboard ? QStringLiteral("TK801") : QStringLiteral("TM601")));
}

QString RegionWords::describe(const Stretch& stretch) const
{
    switch (stretch.region) {
    case Stretch::Region::Property: {
        const QString what = m_properties.value(int(stretch.offset));
        const QString property = QStringLiteral("property %1").arg(stretch.offset);
        return what.isEmpty() ? property : what + QStringLiteral(" (") + property + QLatin1Char(')');
    }
    case Stretch::Region::Serial:
        return QStringLiteral("serial number");
    case Stretch::Region::Memory:
        break;
    }
    // An empty wanted value counts as one byte. Offset 0x200 with four bytes gives last 0x203 and
    // "memory 0x200 to 0x203"; with one byte it gives "memory byte 0x200".
    const quint32 last = stretch.offset + quint32(qMax(1, stretch.wanted.size())) - 1;
    if (last == stretch.offset)
        return QStringLiteral("memory byte 0x%1").arg(stretch.offset, 0, 16);
    return QStringLiteral("memory 0x%1 to 0x%2").arg(stretch.offset, 0, 16).arg(last, 0, 16);
}
