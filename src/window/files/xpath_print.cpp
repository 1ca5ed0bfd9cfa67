/*
 * Wraps pugixml to print the nodes an XPath expression selects from a UTF-8 document, and to
 * reformat a whole document. Both paths collect output through AppendWriter into a std::string
 * that is then turned into Qt text or bytes. A size limit, a parse failure, a compile failure, a
 * non-node-set result or an evaluation exception each come back as an empty optional.
 */
#include "window/files/xpath_print.h"

#include <new>
#include <pugixml.hpp>
#include <string>

namespace files {
namespace {

// Adapts pugixml's writer interface to append each chunk to a string the caller owns; that string
// must outlive the writer.
class AppendWriter : public pugi::xml_writer {
public:
    explicit AppendWriter(std::string& out)
        : m_out(out)
    {
    }
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

} // namespace

std::optional<QString> printSelection(const QByteArray& xml, const QString& expression, const XpathLimits& limits)
{
    // Limits are checked before parsing, so oversized input is never parsed; the expression's
    // length counts UTF-16 code units.
    if (xml.size() > limits.maxDocumentBytes || expression.size() > limits.maxExpressionLength)
        return std::nullopt;
    pugi::xml_document document;
    if (!document.load_buffer(
            xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    std::string out;
    // The library reports bad expressions by throwing; nothing of that may reach the caller.
    try {
        const pugi::xpath_query query(expression.toUtf8().constData());
        // A valid expression that yields a number, string or boolean is refused rather than
        // printed.
        if (!query.result() || query.return_type() != pugi::xpath_type_node_set)
            return std::nullopt;
        const pugi::xpath_node_set nodes = query.evaluate_node_set(document);
        AppendWriter writer(out);
        for (const pugi::xpath_node& node : nodes) {
            // Attribute results have no node(), so they are skipped and print nothing.
            if (node.node())
                node.node().print(writer, "\t", pugi::format_indent, pugi::encoding_auto, 0);
        }
    } catch (const pugi::xpath_exception&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return QString::fromUtf8(out.data(), static_cast<int>(out.size()));
}

std::optional<QByteArray> formatDocument(const QString& content)
{
    const QByteArray utf8 = content.toUtf8();
    pugi::xml_document document;
    if (!document.load_buffer(
            utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    std::string out;
    AppendWriter writer(out);
    // save writes an XML declaration before the tab-indented tree.
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    return QByteArray(out.data(), static_cast<int>(out.size()));
}

} // namespace files
