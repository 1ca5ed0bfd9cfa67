#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <vector>

namespace engine {

class Value;
using ValueList = std::vector<Value>;

// One typed value of a process message's argument list. Binary and dictionary
// exist because the engine can carry them; pages never receive them.
class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, List, Binary, Dictionary };

    Value() = default;
    Value(bool b);
    Value(int i);
    Value(double d);
    Value(const QString& s);
    Value(ValueList list);
    Value(const char*) = delete; // would silently become a bool
    static Value binary(const QByteArray& bytes);
    static Value dictionary(const QVariantMap& map);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool toBool() const { return m_bool; }
    int toInt() const { return m_int; }
    double toDouble() const { return m_double; }
    const QString& toString() const { return m_string; }
    const ValueList& toList() const { return m_list; }

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    int m_int = 0;
    double m_double = 0;
    QString m_string;
    ValueList m_list;
    QByteArray m_binary;
    QVariantMap m_dictionary;
};

// Host-side values as families hand them over: bool, integers that fit in
// int, floating numbers, texts, lists; a QByteArray becomes binary, a map a
// dictionary, anything else null.
Value valueFromVariant(const QVariant& variant);

// What a page receives for a value: bool, int, double, string and list
// (converted the same way, recursively); every other type arrives as null.
QJsonValue toPageValue(const Value& value);
QJsonArray toPageArguments(const ValueList& values);

} // namespace engine
