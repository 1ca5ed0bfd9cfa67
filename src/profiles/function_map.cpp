/*
 * Holds one parsed function-map document and answers lookups on its Driver/key rows. parse()
 * replaces the tree, taskCode() and taskLength() find a row by Task through one precompiled XPath
 * query, and tasksWithCode() scans the rows the other way. Every lookup answers empty while no
 * document is loaded.
 */
#include "profiles/function_map.h"

#include "devices/device_text.h"

#include <pugixml.hpp>

namespace {
const char* const kRowQuery = "/Driver/key[@Task = $task]";
}

struct FunctionMap::Impl {
    pugi::xml_document document;
    // The task travels as an XPath variable: page texts may hold quotes that
    // would otherwise change the query.
    pugi::xpath_variable_set variables;
    // Compiled once against variables, so each lookup only rebinds $task instead of rebuilding the
    // query.
    std::unique_ptr<pugi::xpath_query> query;
    bool loaded = false;

    Impl()
    {
        variables.add("task", pugi::xpath_type_string);
        query = std::make_unique<pugi::xpath_query>(kRowQuery, &variables);
    }

    pugi::xml_node row(const QString& task)
    {
        // A null node has empty attributes, so callers read empty text without checking.
        if (!loaded)
            return {};
        variables.set("task", task.toUtf8().constData());
        return query->evaluate_node(document).node();
    }
};

FunctionMap::FunctionMap()
    : m_impl(std::make_unique<Impl>())
{
}

FunctionMap::~FunctionMap() = default;

bool FunctionMap::parse(const QByteArray& utf8)
{
    m_impl->document.reset();
    m_impl->loaded = static_cast<bool>(m_impl->document.load_buffer(utf8.constData(), size_t(utf8.size())));
    // Cleared again on failure so that a text that does not parse leaves no rows behind.
    if (!m_impl->loaded)
        m_impl->document.reset();
    return m_impl->loaded;
}

bool FunctionMap::isLoaded() const
{
    return m_impl->loaded;
}

QString FunctionMap::taskCode(const QString& task) const
{
    return QString::fromUtf8(m_impl->row(task).attribute("Code").value());
}

QString FunctionMap::taskLength(const QString& task) const
{
    return QString::fromUtf8(m_impl->row(task).attribute("Length").value());
}

QStringList FunctionMap::tasksWithCode(const QByteArray& code) const
{
    QStringList tasks;
    if (!m_impl->loaded)
        return tasks;
    for (const pugi::xml_node row : m_impl->document.child("Driver").children("key")) {
        const QString text = QString::fromUtf8(row.attribute("Code").value());
        // The expected byte count is one more than the commas in Code; rows whose Code does not
        // convert are skipped.
        const auto bytes = devicetext::byteList(text, text.count(QLatin1Char(',')) + 1);
        if (bytes && *bytes == code)
            tasks.append(QString::fromUtf8(row.attribute("Task").value()));
    }
    return tasks;
}

QString FunctionMap::versionOf(const QByteArray& utf8)
{
    // A separate document, so reading a version leaves the loaded map untouched.
    pugi::xml_document document;
    if (!document.load_buffer(utf8.constData(), size_t(utf8.size())))
        return {};
    return QString::fromUtf8(document.select_node("/Driver").node().attribute("Version").value());
}
