#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A parsed function map (functions and keys to device code strings).
// Lookups go by the exact, case-sensitive Task of the document's rows; with
// two rows of one Task the first wins.
class FunctionMap {
public:
    FunctionMap();
    ~FunctionMap();
    FunctionMap(const FunctionMap&) = delete;
    FunctionMap& operator=(const FunctionMap&) = delete;

    // Replaces the parsed document; false (and an empty map) when the text does not parse.
    bool parse(const QByteArray& utf8);
    bool isLoaded() const;
    // Code of the first row whose Task equals task; empty when none does.
    QString taskCode(const QString& task) const;
    // Length attribute of that row; empty when none.
    QString taskLength(const QString& task) const;
    // The Task of every row whose Code reads as these bytes, in document order.
    QStringList tasksWithCode(const QByteArray& code) const;

    // Version attribute of the root Driver of text; empty when the text does not parse.
    static QString versionOf(const QByteArray& utf8);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
