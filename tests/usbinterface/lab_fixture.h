/*
 * Writes a lab file of the form {"devices": [...]} into a temporary folder and, when constructed,
 * points TESSAVINE_LAB at it so that the device library and the lab tools read it. Tests build the
 * fixture before loading the library, then may rewrite the file through write or writeRaw.
 * Rewrites go through QSaveFile, so a reader sees either the old file or the new one, never a
 * partial file. TESSAVINE_LAB is process-wide, so the most recently constructed fixture is the one
 * in effect. The static helpers locate the built library and tools under TESSAVINE_BIN_DIR and
 * rebuild the path the lab gives a col02 device.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

// A lab file in a temporary folder, made current for the device library
// (TESSAVINE_LAB). Devices start from a sane mouse; a test states only what it checks.
class LabFixture {
public:
    // The serial is "SN-" followed by the id, so each id gets its own serial. The memorySize of
    // 4096 is the bound the bounds tests check against.
    static QJsonObject mouse(
        const QString& id = QStringLiteral("mouse"), const QString& identity = QStringLiteral("TSV-MOUSE-T100"))
    {
        return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("col02") },
            { QStringLiteral("productId"), QStringLiteral("0033") }, { QStringLiteral("identity"), identity },
            { QStringLiteral("versionNumber"), QStringLiteral("10") },
            { QStringLiteral("serial"), QString(QStringLiteral("SN-") + id) }, { QStringLiteral("memorySize"), 4096 } };
    }

    // By default the lab holds a single mouse with id "mouse".
    explicit LabFixture(const QJsonArray& devices = QJsonArray { mouse() })
    {
        write(devices);
        qputenv("TESSAVINE_LAB", QFile::encodeName(labPath()));
    }

    QString labPath() const { return m_dir.filePath(QStringLiteral("lab.json")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    void write(const QJsonArray& devices) const
    {
        writeRaw(QJsonDocument(QJsonObject { { QStringLiteral("devices"), devices } }).toJson());
    }
    // Takes bytes as they are, with no checks, so tests can write files the lab parser must
    // reject.
    void writeRaw(const QByteArray& contents) const
    {
        QSaveFile file(labPath());
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        file.commit();
    }

    static QString libraryPath()
    {
        return QDir(qEnvironmentVariable("TESSAVINE_BIN_DIR")).filePath(QStringLiteral("libUsbInterface.so"));
    }
    static QString toolPath(const QString& name)
    {
        return QDir(qEnvironmentVariable("TESSAVINE_BIN_DIR")).filePath(name);
    }

    // The path the lab gives a col02 device of this id and product.
    static QString col02Path(const QString& id, const QString& product = QStringLiteral("0033"))
    {
        // The default product "0033" matches the one mouse() uses, so col02Path(id) names the
        // device that mouse(id) produces.
        return QStringLiteral("\\\\?\\hid#vid_258a&pid_") + product + QStringLiteral("&mi_01&col02#7&") + id
            + QStringLiteral("&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    }

private:
    QTemporaryDir m_dir;
};
