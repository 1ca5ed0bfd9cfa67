// libFuzzer entry for our file formats; built once per format with one of
// FUZZ_PACK, FUZZ_PACKAGE_BODY or FUZZ_PACKAGE defined.
#include "browser/themepack/theme_pack.h"
#include "window/package/package_extractor.h"
#include "window/package/package_format.h"

#include <cstddef>
#include <cstdint>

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
    const auto body = package::unpackBody(bytes, limits);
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
#else
#error "define FUZZ_PACK, FUZZ_PACKAGE_BODY or FUZZ_PACKAGE"
#endif
    return 0;
}
