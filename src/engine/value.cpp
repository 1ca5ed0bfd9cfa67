/*
 * Builds and compares the typed values carried in process message arguments, and converts them
 * both ways: host QVariants into values, and values into the JSON a page receives. A value keeps
 * one field per type, and its type tag selects which field counts while the others keep their
 * defaults. Conversion recurses into lists, and types a page cannot take become null on the way
 * out.
 */
#include "engine/value.h"

#include <limits>

namespace engine {

Value::Value(bool b)
    : m_type(Type::Bool)
    , m_bool(b)
{
}

Value::Value(int i)
    : m_type(Type::Int)
    , m_int(i)
{
}

Value::Value(double d)
    : m_type(Type::Double)
    , m_double(d)
{
}

Value::Value(const QString& s)
    : m_type(Type::String)
    , m_string(s)
{
}

Value::Value(ValueList list)
    : m_type(Type::List)
    , m_list(std::move(list))
{
}

Value Value::binary(const QByteArray& bytes)
{
    // Starts from a null value and sets only the tag and the binary field.
    Value v;
    v.m_type = Type::Binary;
    v.m_binary = bytes;
    return v;
}

Value Value::dictionary(const QVariantMap& map)
{
    Value v;
    v.m_type = Type::Dictionary;
    v.m_dictionary = map;
    return v;
}

// Equal only when the tags match and the tag's own field matches, so unused fields never affect
// the result. Doubles compare by value, so a NaN double is unequal even to itself.
bool Value::operator==(const Value& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Bool:
        return m_bool == other.m_bool;
    case Type::Int:
        return m_int == other.m_int;
    case Type::Double:
        return m_double == other.m_double;
    case Type::String:
        return m_string == other.m_string;
    case Type::List:
        return m_list == other.m_list;
    case Type::Binary:
        return m_binary == other.m_binary;
    case Type::Dictionary:
        return m_dictionary == other.m_dictionary;
    }
    // Reached only for a tag outside the enumeration.
    return false;
}

Value valueFromVariant(const QVariant& variant)
{
    switch (int(variant.type())) {
    case QMetaType::Bool:
        return Value(variant.toBool());
    // The small integer types always fit in int and convert directly.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return Value(variant.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    // Wider integer types are range-tested through double: a 64-bit 5 becomes Int 5, while
    // 3000000000 stays a Double.
    case QMetaType::ULongLong: {
        const double d = variant.toDouble();
        if (d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            return Value(variant.toInt());
        return Value(d);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(variant.toDouble());
    case QMetaType::QString:
        return Value(variant.toString());
    case QMetaType::QVariantList:
    // A QStringList converts item by item like a QVariantList, giving a list of strings; nested
    // lists recurse.
    case QMetaType::QStringList: {
        ValueList list;
        for (const QVariant& item : variant.toList())
            list.push_back(valueFromVariant(item));
        return Value(std::move(list));
    }
    case QMetaType::QByteArray:
        return Value::binary(variant.toByteArray());
    case QMetaType::QVariantMap:
        return Value::dictionary(variant.toMap());
    // Every other type, an invalid QVariant included, becomes null.
    default:
        return Value();
    }
}

QJsonValue toPageValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool:
        return value.toBool();
    case Value::Type::Int:
        return value.toInt();
    case Value::Type::Double:
        return value.toDouble();
    case Value::Type::String:
        return value.toString();
    case Value::Type::List:
        return toPageArguments(value.toList());
    // Null, binary and dictionary all reach the page as JSON null, so the page cannot tell them
    // apart.
    case Value::Type::Null:
    case Value::Type::Binary:
    case Value::Type::Dictionary:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

// Keeps the order and count of values: a list of three gives an array of three, with nulls in
// place of unsupported entries.
QJsonArray toPageArguments(const ValueList& values)
{
    QJsonArray array;
    for (const Value& v : values)
        array.append(toPageValue(v));
    return array;
}

} // namespace engine
