/*
 * Loads an XML table of task names to HID code texts into a hash keyed by upper-cased name, and
 * answers lookups from it.
 */
#include "profiles/code_table.h"

#include "profiles/drive_resources.h"

#include <QDebug>

#include <pugixml.hpp>

bool CodeTable::load(const QString& resourceName)
{
    // Cleared first, so a failed load leaves the table empty rather than stale.
    m_codes.clear();
    const QByteArray bytes = drive::readResource(resourceName);
    if (bytes.isEmpty())
        return false;
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        qDebug() << "code table does not parse:" << resourceName;
        return false;
    }
    for (pugi::xml_node row : document.child("keyboard").children()) {
        const QString task = QString::fromUtf8(row.attribute("task").value()).toUpper();
        // A repeated task keeps the last row's code, and a missing attribute gives empty text.
        m_codes.insert(task, QString::fromUtf8(row.attribute("hidCode").value()));
    }
    return true;
}

QString CodeTable::lookupHidCode(const QString& task) const
{
    return m_codes.value(task);
}
