#pragma once

#include "commands/command_dispatcher.h"
#include "window/package/package_format.h"

#include <QDir>
#include <QFile>
#include <QPair>
#include <QTemporaryDir>
#include <QVector>

// A temporary tree with the folders the commands work on: "tmp" (where page files
// are read), "app" (the application folder) and "outside", which nothing may touch.
// Both bases hold a link "out" to "outside".
struct FilesFixture {
    QTemporaryDir root;

    FilesFixture()
    {
        QDir dir(root.path());
        for (const char* folder : { "tmp", "app/update", "outside" })
            dir.mkpath(QString::fromUtf8(folder));
        QFile::link(path("outside"), path("tmp/out"));
        QFile::link(path("outside"), path("app/out"));
    }

    QString path(const QString& relative) const { return root.filePath(relative); }
    QString path(const char* relative) const { return path(QString::fromUtf8(relative)); }

    static bool write(const QString& file, const QByteArray& data)
    {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
    }
    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A package whose entries all sit below the top folder "pkg".
    static QByteArray package(const QVector<QPair<QString, QByteArray>>& files)
    {
        package::Body body;
        body.title = QStringLiteral("test");
        for (const auto& file : files)
            body.entries.append(package::Entry { QStringLiteral("pkg/") + file.first, file.second });
        return package::packBody(package::serializeBody(body)).value_or(QByteArray());
    }

    // Everything below "outside", with contents, to prove it unchanged.
    QMap<QString, QByteArray> outsideSnapshot() const
    {
        QMap<QString, QByteArray> snapshot;
        QDir dir(path("outside"));
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            snapshot.insert(name, read(dir.filePath(name)));
        return snapshot;
    }
};

// The answers a command gave, in order.
struct Replies {
    QVector<QPair<bool, QString>> answers;
    ReplyFn fn()
    {
        return [this](bool success, const QString& text) { answers.append(qMakePair(success, text)); };
    }
};
