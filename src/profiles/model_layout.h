#pragma once

#include <QString>
#include <QVector>

// What a model's built-in configuration lays out for each device of the model: its buttons in every
// mode and its data blocks, each with the model's factory value in the pages' request terms.
struct ModelLayout {
    struct Button {
        QString name; // as the configuration names it ("左键", "Button3")
        QString mode; // "1", "2", ...
        QString index; // the property the button's record is written to
        QString task; // the factory function ("单击左键()", "Esc"); empty when none is known
        QString taskType; // "MOUSE" or "HOTKEY"
    };
    struct Block {
        QString name; // "Dpi1", "LightRGB1", "Reportrate", ...
        int index = 0; // the property
        int length = 0; // its byte count
        QString code; // the factory value as "WriteDeviceMultimedia" takes it; empty when none is known
    };

    QString configuration; // the configuration's name ("TM601"); empty when the model has none
    QVector<Button> buttons;
    QVector<Block> blocks; // in property order, each property once

    bool isEmpty() const { return buttons.isEmpty() && blocks.isEmpty(); }
};

// The built-in configuration of the model a device key names ("TSV-MOUSE-M100" → "TM601"), as the
// pages choose it; empty when none fits.
QString modelConfiguration(const QString& version);

// The layout of a configuration document (the ":/drive/" text); empty when it does not parse.
ModelLayout readModelLayout(const QString& configuration, const QByteArray& document);
