#include "platform/linux/gsettings_pointer_settings.h"

// Before any Qt header: one of GIO's headers has a member named like Qt's "signals" keyword.
#include <gio/gio.h>

namespace {

constexpr const char* schemaId = "org.gnome.desktop.peripherals.mouse";

// Writes one value and waits until the settings store has it; false when the key is missing or
// refuses the value (out of its range).
bool write(GSettings* settings, const char* key, GVariant* value)
{
    g_variant_ref_sink(value);
    bool written = false;
    if (settings) {
        GSettingsSchema* schema = nullptr;
        g_object_get(settings, "settings-schema", &schema, nullptr);
        if (schema && g_settings_schema_has_key(schema, key)) {
            GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
            if (g_settings_schema_key_range_check(schemaKey, value))
                written = g_settings_set_value(settings, key, value);
            g_settings_schema_key_unref(schemaKey);
        }
        if (schema)
            g_settings_schema_unref(schema);
        if (written)
            g_settings_sync();
    }
    g_variant_unref(value);
    return written;
}

} // namespace

GsettingsPointerSettings::GsettingsPointerSettings()
{
    // g_settings_new() aborts the process for a schema that is not installed: look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return;
    m_settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
}

GsettingsPointerSettings::~GsettingsPointerSettings()
{
    if (m_settings)
        g_object_unref(m_settings);
}

bool GsettingsPointerSettings::setAcceleration(const PointerAcceleration& acceleration)
{
    const bool off = acceleration.numerator == acceleration.denominator;
    return write(m_settings, "accel-profile", g_variant_new_string(off ? "flat" : "adaptive"));
}

bool GsettingsPointerSettings::setSpeed(double speed)
{
    return write(m_settings, "speed", g_variant_new_double(speed));
}

bool GsettingsPointerSettings::setDoubleClickTime(int milliseconds)
{
    return write(m_settings, "double-click", g_variant_new_int32(milliseconds));
}
