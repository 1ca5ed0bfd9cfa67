// libFuzzer entry for our file formats; built once per format with one of
// FUZZ_PACK, FUZZ_PACKAGE_BODY, FUZZ_PACKAGE, FUZZ_STORE, FUZZ_PROFILES, FUZZ_SCRIPT, FUZZ_MACRO, FUZZ_BACKUP
// or FUZZ_LAB defined.
#if defined(FUZZ_PACK) || defined(FUZZ_PACKAGE_BODY) || defined(FUZZ_PACKAGE)
#include "browser/themepack/theme_pack.h"
#include "window/package/package_extractor.h"
#include "window/package/package_format.h"
#elif defined(FUZZ_STORE)
#include "session/wanted_state.h"
#elif defined(FUZZ_PROFILES)
#include "keeper/profile_book.h"
#elif defined(FUZZ_SCRIPT)
#include "macros/lab/script_input_filter.h"
#elif defined(FUZZ_MACRO)
#include "window/files/macro_file.h"
#elif defined(FUZZ_BACKUP)
#include "keeper/device_backup.h"

#include <QCryptographicHash>
#elif defined(FUZZ_LAB)
#include "lab_model.h"
#include "lab_state.h"
#endif

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

#if defined(FUZZ_STORE) || defined(FUZZ_PROFILES) || defined(FUZZ_BACKUP)
// Qt keeps the time zones it has met in caches that live as long as the process; made here, once, they are
// not taken for leaks of the first input that names a zone.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* time : { "2026-12-13T09:00:00Z", "2026-12-13T09:00:00+05:30", "2026-12-13T09:00:00" })
        (void)QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate).toUTC().toString(Qt::ISODate);
    return 0;
}
#endif

#if defined(FUZZ_BACKUP)
namespace {

// A backup read must read again as written, whole.
void checkBackup(const QByteArray& bytes)
{
    const auto backup = DeviceBackup::fromFile(bytes, nullptr);
    if (!backup)
        return;
    const auto again = DeviceBackup::fromFile(backup->toFile(), nullptr);
    if (!again || again->identity.model != backup->identity.model || again->identity.serial != backup->identity.serial
        || again->memory != backup->memory || again->properties != backup->properties)
        __builtin_trap();
}

// The input with its checksum made right, so that mutations reach past the checksum to the members.
QByteArray sealed(const QByteArray& bytes)
{
    QJsonObject json = QJsonDocument::fromJson(bytes).object();
    json.remove(QStringLiteral("checksum"));
    const QByteArray sum
        = QCryptographicHash::hash(QJsonDocument(json).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
              .toHex();
    json.insert(QStringLiteral("checksum"), QString::fromLatin1(sum));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
#if defined(FUZZ_PACK)
    ThemePack pack;
    if (pack.loadFromBytes(bytes, QStringLiteral("theme.pak"))) {
        for (const QString& key : pack.keys())
            (void)pack.lookup(key).size();
        (void)pack.entries();
    }
#elif defined(FUZZ_PACKAGE_BODY) || defined(FUZZ_PACKAGE)
#if defined(FUZZ_PACKAGE)
    // Small limits keep each run fast; the bounds logic is the same at any size.
    lzmaraw::Limits limits;
    limits.maxOutput = 16 << 20;
    limits.maxDecoderMemory = 16 << 20;
    // Mutations nearly always break the digest; for inputs whose first byte is
    // odd, seal it again so the decoder and the body reader get fuzzed too.
    QByteArray file = bytes;
    if (size > size_t(package::BodyOffset) && (data[0] & 1))
        package::sealDigest(file);
    const auto body = package::unpackBody(file, limits);
    if (!body)
        return 0;
#else
    const auto body = std::optional<QByteArray>(bytes);
#endif
    if (const auto parsed = package::parseBody(*body)) {
        for (const package::Entry& entry : parsed->entries) {
            (void)package::entryTarget(package::Variant::Theme, entry.path);
            (void)package::entryTarget(package::Variant::Page, entry.path);
        }
    }
#elif defined(FUZZ_STORE)
    // A store file: refused, or read into a state that writes out and reads back the same.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (const auto state = WantedState::fromJson(document.object(), nullptr)) {
        const auto again = WantedState::fromJson(state->toJson(), nullptr);
        if (!again || again->toJson() != state->toJson())
            __builtin_trap();
    }
#elif defined(FUZZ_PROFILES)
    // A profile file (its model taken from the input's first byte) and a rules file.
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    const QString model
        = (size && (data[0] & 1)) ? QStringLiteral("TSV-MOUSE-M100") : QStringLiteral("TSV-KEYBOARD-K200");
    if (const auto profiles = ProfileBook::fromJson(json, model, nullptr)) {
        if (!ProfileBook::fromJson(ProfileBook::toJson(*profiles), model, nullptr))
            __builtin_trap(); // what was read must read again as written
    }
    if (const auto rules = ProfileBook::parseRules(json.value(QLatin1String("rules")).toArray(), nullptr)) {
        if (!ProfileBook::parseRules(ProfileBook::rulesToJson(*rules), nullptr))
            __builtin_trap();
    }
#elif defined(FUZZ_SCRIPT)
    ScriptInputFilter script(nullptr);
    QString error;
    (void)script.parse(bytes, &error);
#elif defined(FUZZ_MACRO)
    if (const auto text = files::decodeMacroFile(bytes))
        (void)files::encodeMacroFile(*text);
#elif defined(FUZZ_BACKUP)
    checkBackup(bytes);
    checkBackup(sealed(bytes));
#elif defined(FUZZ_LAB)
    // The same input as a lab file and as its state file: what the state reads (with the lab's devices
    // added) writes out and reads back the same.
    LabState state = parseState(bytes);
    if (const auto lab = parseLab(bytes, nullptr))
        mergeLabIntoState(*lab, &state);
    const QByteArray written = serializeState(state);
    if (serializeState(parseState(written)) != written)
        __builtin_trap();
#else
#error "define one FUZZ_<FORMAT>"
#endif
    return 0;
}
