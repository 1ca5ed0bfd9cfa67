#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace files {

struct XpathLimits {
    qsizetype maxDocumentBytes = 8 * 1024 * 1024;
    int maxExpressionLength = 1024;
};

// Parses xml (UTF-8) and prints every element or text node the expression
// selects, in document order of the result set, indented with tabs; attribute
// results print nothing and an empty selection is the empty text. Nothing when
// the XML does not parse, the expression is invalid or not a node set, or a
// limit is exceeded. Pure; safe to call from any thread.
std::optional<QString> printSelection(const QByteArray& xml, const QString& expression, const XpathLimits& limits);

// The document printed whole with tabs and a declaration; nothing when content is not well-formed XML.
std::optional<QByteArray> formatDocument(const QString& content);

} // namespace files
