#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The installation's identity file "Resources/conf.xml": the attributes of
// /root/client as settings, completed with the machine's network identity,
// and the file's whole text with its per-device entries.
struct ClientIdentity {
    QMap<QString, QString> clientConf;
    QString clientConfText;

    // The largest conf.xml read.
    static constexpr qint64 MaxConfBytes = 1 << 20;

    // Reads appFolder + "/Resources/conf.xml" (beneath the folder: a link leading out of it, a FIFO,
    // a device or a file over MaxConfBytes is refused). False, with this object left as it was, when
    // the file is missing, refused or is not well-formed XML.
    bool loadClientConf(const QString& appFolder);
};

// The settings of a conf.xml text: every attribute of /root/client, a later
// duplicate replacing an earlier one. Nothing when the text is not well-formed XML.
std::optional<QMap<QString, QString>> clientAttributes(const QByteArray& xml);

// The settings-page folder ("device" attribute of /root/conf[@deviceId=ID]/productInfo)
// of a device; empty when there is none. The identifier is matched as a value, never
// spliced into the expression.
QString deviceSettingsFolder(const QString& confText, const QString& deviceId);

// The hardware address of the first interface that is not a loopback (up or not); empty when none.
QString firstMacAddress();
// The first IPv4 address other than 127.0.0.1; empty when none.
QString firstIpv4Address();
