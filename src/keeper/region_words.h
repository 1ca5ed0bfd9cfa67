#pragma once

#include "keeper/device_diff.h"

#include <QMap>
#include <QString>

// Words for device regions, from a model configuration (the ":/drive/" documents): which
// button of which mode a property holds, which DPI stage, which macro slot.
class RegionWords {
public:
    // Reads the key elements of a model configuration; an unreadable one names nothing.
    static RegionWords fromConfiguration(const QByteArray& xml);
    // The configuration of the device's kind: the keyboard's for keyboards, else the mouse's.
    static RegionWords forModel(const QString& model);

    // "button 左键 of mode 1 (property 11)", "DPI stage 2 (property 44)", "memory 0x200 to 0x203".
    QString describe(const Stretch& stretch) const;

private:
    QMap<int, QString> m_properties;
};
