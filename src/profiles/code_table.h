#pragma once

#include <QHash>
#include <QString>

// The code table: upper-cased key and button task names to HID usage texts,
// used by the software macros and the game-mode filter.
class CodeTable {
public:
    // Reads the table from the built-in document name ("Define"); false when it is
    // missing or does not parse (the table is then empty).
    bool load(const QString& resourceName = QStringLiteral("Define"));
    // The hidCode of task, compared exactly (callers pass an upper-cased, trimmed
    // name); empty when there is none.
    QString lookupHidCode(const QString& task) const;
    int size() const { return m_codes.size(); }

private:
    QHash<QString, QString> m_codes;
};
