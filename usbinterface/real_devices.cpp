/*
 * Lists attached HID devices of vendor 0x258A through hidapi as collection-kind lab devices, with
 * ids "real-0", "real-1" and so on in enumeration order, and a Windows-style device path built
 * from each entry.
 */
#include "real_devices.h"

#include <hidapi/hidapi.h>

namespace {

QString wide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

QVector<LabDevice> realDevices()
{
    QVector<LabDevice> devices;
    if (hid_init() != 0)
        return devices;
    hid_device_info* list = hid_enumerate(0x258A, 0);
    int n = 0;
    for (hid_device_info* info = list; info; info = info->next) {
        LabDevice d;
        d.id = QStringLiteral("real-%1").arg(n++);
        d.kind = LabKind::Collection;
        d.vendorId = info->vendor_id;
        d.productId = info->product_id;
        // The name is cut to 40 characters and the serial to 14.
        d.name = wide(info->product_string).left(40);
        d.product = wide(info->manufacturer_string);
        d.serial = wide(info->serial_number).left(14);
        d.usage = info->usage;
        d.usagePage = info->usage_page;
        // The ids are written as four lowercase hex digits, so vendor 0x258A gives "vid_258a". A
        // negative interface number becomes 0 and is padded to two digits.
        d.path = QStringLiteral("\\\\?\\hid#vid_%1&pid_%2&mi_%3&col01#real&%4#{4d1e55b2-f16f-11cf-88cb-001111000030}")
                     .arg(info->vendor_id, 4, 16, QLatin1Char('0'))
                     .arg(info->product_id, 4, 16, QLatin1Char('0'))
                     .arg(qMax(0, info->interface_number), 2, 10, QLatin1Char('0'))
                     .arg(QString::fromLocal8Bit(info->path));
        devices.append(d);
    }
    hid_free_enumeration(list);
    return devices;
}
