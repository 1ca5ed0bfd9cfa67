#pragma once

#include "engine/value.h"

#include <QString>

namespace engine {

// A named message from the host to a page's renderer. Arguments are set by
// index; indexes skipped on the way read as null.
class ProcessMessage {
public:
    explicit ProcessMessage(const QString& name)
        : m_name(name)
    {
    }

    const QString& name() const { return m_name; }
    const ValueList& arguments() const { return m_arguments; }

    void setArgument(int index, const Value& value)
    {
        if (index < 0)
            return;
        if (size_t(index) >= m_arguments.size())
            m_arguments.resize(size_t(index) + 1);
        m_arguments[size_t(index)] = value;
    }

private:
    QString m_name;
    ValueList m_arguments;
};

} // namespace engine
