/*
 * Reads the installation's conf.xml with pugixml and answers questions about it. loadClientConf
 * reads the file through files::readBeneath and turns the /root/client attributes into a map via
 * clientAttributes. It then adds this machine's first MAC and IPv4 address and keeps the file's
 * text, which deviceSettingsFolder parses again to find a device's settings folder.
 */
#include "app/client_identity.h"

#include "window/files/file_open.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <pugixml.hpp>

std::optional<QMap<QString, QString>> clientAttributes(const QByteArray& xml)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default))
        return std::nullopt;
    QMap<QString, QString> attributes;
    // A well-formed document without /root/client still gives an empty map, not nothing.
    for (const pugi::xml_attribute& attribute : document.child("root").child("client").attributes())
        attributes.insert(QString::fromUtf8(attribute.name()), QString::fromUtf8(attribute.value()));
    return attributes;
}

bool ClientIdentity::loadClientConf(const QString& appFolder)
{
    // Beneath the application folder, as every file it holds is read.
    const files::FileRead file = files::readBeneath(appFolder, QStringLiteral("Resources/conf.xml"), MaxConfBytes);
    if (!file.ok())
        return false;
    const QByteArray& bytes = file.bytes;
    std::optional<QMap<QString, QString>> attributes = clientAttributes(bytes);
    if (!attributes)
        return false;
    // Inserted after the file's attributes, so these two replace any same-named entries from
    // conf.xml.
    attributes->insert(QStringLiteral("MacAddress"), firstMacAddress());
    attributes->insert(QStringLiteral("IpAddress"), firstIpv4Address());
    // Both members are assigned only after every step has succeeded, which is what leaves the
    // object unchanged on failure.
    clientConf = *attributes;
    clientConfText = QString::fromUtf8(bytes);
    clientConfText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return true;
}

QString deviceSettingsFolder(const QString& confText, const QString& deviceId)
{
    const QByteArray xml = confText.toUtf8();
    pugi::xml_document document;
    // The text was re-encoded to UTF-8 just above, so that encoding is forced rather than read
    // from the XML declaration.
    if (!document.load_buffer(
            xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default, pugi::encoding_utf8))
        return QString();
    pugi::xpath_variable_set variables;
    variables.set("id", deviceId.toUtf8().constData());
    // The expression is fixed; only the variable carries what the caller passed.
    try {
        const pugi::xpath_query query("/root/conf[@deviceId = $id]/productInfo", &variables);
        // evaluate_node gives the first match in document order; with no match the node is null,
        // its attribute value is empty, and so is the result.
        return QString::fromUtf8(query.evaluate_node(document).node().attribute("device").value());
    } catch (const pugi::xpath_exception&) {
        return QString();
    }
}

QString firstMacAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& network : interfaces) {
        // Stops at the first non-loopback interface even when its hardware address is empty.
        if (!network.flags().testFlag(QNetworkInterface::IsLoopBack))
            return network.hardwareAddress();
    }
    return QString();
}

QString firstIpv4Address()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost))
            return address.toString();
    }
    return QString();
}
