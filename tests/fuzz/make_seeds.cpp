// Writes the seed corpus of the fuzz targets with our own writers:
// make_seeds OUT_DIR LAB_FILE creates OUT_DIR/{pack,package_body,package,store,profiles,script,macro,backup,lab}/;
// LAB_FILE is the bundled device lab.
#include "browser/themepack/theme_pack_writer.h"
#include "keeper/device_backup.h"
#include "keeper/profile_book.h"
#include "lab_model.h"
#include "lab_state.h"
#include "macros/lab/script_input_filter.h"
#include "session/wanted_state.h"
#include "window/files/macro_file.h"
#include "window/package/package_format.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

namespace {

// The parent directories are made first, so each seed folder needs no set-up. The call fails if
// the file cannot be opened or fewer bytes are written than given.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    // There must be exactly two arguments: the output directory and the lab file.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR LAB_FILE\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Each step is chained with ok &&, so after the first failure the later writes are skipped and
    // the program exits with 1.
    bool ok = true;
    // The third file is empty, so the packs also carry a zero-length entry.
    const QVector<ThemePackFile> files { { QStringLiteral("theme/tessavine/client.html"), "<html>x</html>" },
        { QStringLiteral("theme/a.js"), "var a = 1;" }, { QStringLiteral("theme/empty"), QByteArray() } };
    for (quint8 direction : { 0, 1 }) {
        // The two packs differ in their second argument: seed0 gets {0, 7} and seed1 gets {1, 8}.
        const auto pack = writeThemePack(files, { direction, quint8(7 + direction) });
        ok = ok && pack && write(out.filePath(QStringLiteral("pack/seed%1.pak").arg(direction)), *pack);
    }
    // The second body has an empty title, a nested path holding 300 bytes, and an empty entry.
    const package::Body bodies[] = {
        { QStringLiteral("title"), { { QStringLiteral("top/a.xml"), "<a/>" } } },
        { QString(), { { QStringLiteral("x/y/z.bin"), QByteArray(300, '\x7f') }, { QStringLiteral("b"), "" } } },
    };
    int n = 0;
    for (const package::Body& body : bodies) {
        const QByteArray serialized = package::serializeBody(body);
        const auto file = package::packBody(serialized, 1);
        // Each body is written twice: raw for the package_body target and packed for the package
        // target.
        ok = ok && file && write(out.filePath(QStringLiteral("package_body/seed%1").arg(n)), serialized)
            && write(out.filePath(QStringLiteral("package/seed%1.dat").arg(n)), *file);
        // An odd first byte asks the fuzz target to re-seal the digest after mutation.
        QByteArray resealed = *file;
        // 'U' is 0x55, whose low bit is set, so the package target seals the digest again before
        // unpacking. That happens only if the file is also longer than BodyOffset.
        resealed[0] = 'U';
        ok = ok && write(out.filePath(QStringLiteral("package/seed%1-resealed.dat").arg(n)), resealed);
        ++n;
    }
    // The device store's file, a profile file with its rules, a stroke script and a macro file.
    WantedState state;
    state.identity = { QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("M100-000001") };
    state.lastSeen = QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC);
    // The seeds carry one property and one memory record, so the store, profile and backup targets
    // all start with non-empty maps.
    state.properties.insert(16, QByteArray::fromHex("010000000000000000000001210000"));
    state.serial = QStringLiteral("SN0042");
    state.recordMemory(0x200, QByteArray::fromHex("0401020408"));
    // The lighting frame is exactly LightingFrameSize bytes long.
    state.lighting = QByteArray(WantedState::LightingFrameSize, '\x11');
    ok = ok && write(out.filePath(QStringLiteral("store/seed0.json")), QJsonDocument(state.toJson()).toJson());
    ProfileBook::Profiles profiles;
    // The same state serves as the one named profile, the active one, and the baseline.
    profiles.byName.insert(QStringLiteral("Game"), state);
    profiles.active = QStringLiteral("Game");
    profiles.baseline = state;
    QJsonObject profileFile = ProfileBook::toJson(profiles);
    // The second rule has an empty first field and names Desk, which is not among the profiles.
    profileFile.insert(QStringLiteral("rules"),
        ProfileBook::rulesToJson({ { QStringLiteral("game"), QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("Game") },
            { QString(), QStringLiteral("TSV-MOUSE-M100"), QStringLiteral("Desk") } }));
    // The indented JSON starts with '{', which is 0x7B and odd, so the profiles target reads this
    // seed with the mouse model it was made with.
    ok = ok && write(out.filePath(QStringLiteral("profiles/seed0.json")), QJsonDocument(profileFile).toJson());
    QByteArray script;
    InputStroke key;
    key.device = 1;
    key.code = 30;
    InputStroke mouse;
    mouse.device = 11;
    mouse.state = 1;
    mouse.x = -3;
    mouse.y = 4;
    mouse.hardwareId = QStringLiteral("tessavinevd");
    int at = 0;
    for (const InputStroke& stroke : { key, mouse }) {
        QJsonObject line = strokeToJson(stroke);
        // at += 20 puts the key stroke at 20 and the mouse stroke at 40, one compact JSON object
        // per line.
        line.insert(QStringLiteral("at"), at += 20);
        script += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    ok = ok && write(out.filePath(QStringLiteral("script/seed0.jsonl")), script);
    ok = ok
        && write(out.filePath(QStringLiteral("macro/seed0.macro")),
            files::encodeMacroFile(QStringLiteral("<macro><key down=\"30\"/></macro>")));
    // A backup, and the bundled lab with the state file the device library writes for it.
    DeviceBackup backup;
    backup.identity = state.identity;
    backup.created = state.lastSeen;
    backup.memory = QByteArray::fromHex("01f0000001f0000104010204");
    backup.properties = state.properties;
    ok = ok && write(out.filePath(QStringLiteral("backup/seed0.json")), backup.toFile());
    QFile labFile(QString::fromLocal8Bit(argv[2]));
    // An unreadable lab file gives empty bytes; the lab must still parse for ok to stay true.
    const QByteArray labBytes = labFile.open(QIODevice::ReadOnly) ? labFile.readAll() : QByteArray();
    const std::optional<Lab> lab = parseLab(labBytes, nullptr);
    LabState labState;
    if (lab)
        mergeLabIntoState(*lab, &labState);
    // The lab seeds are the lab itself and the state merged from it, the two shapes the lab target
    // reads from one input.
    ok = ok && lab && write(out.filePath(QStringLiteral("lab/seed0.json")), labBytes)
        && write(out.filePath(QStringLiteral("lab/seed0.state.json")), serializeState(labState));
    if (!ok)
        std::fprintf(stderr, "make_seeds: cannot write the corpus\n");
    return ok ? 0 : 1;
}
