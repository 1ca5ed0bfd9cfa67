/*
 * Keeps each device's named profiles and one shared rules list as JSON files in one folder, and
 * picks the profile a program should get. A device's file is named from its identity's file stem,
 * and the rules go in rules.json. Reads go through readJson, which caps the size, reads a missing
 * file as empty and checks the schema number. fromJson and parseRules then check every member
 * before returning, so loaded profiles and rules meet the name, count and model limits. Writes go
 * through writeJson, which keeps the same size cap. checkedName is the gate for profile names, in
 * the rules as well as in the files.
 */
#include "keeper/profile_book.h"

#include "window/files/file_open.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// 64 profiles of a few kilobytes each; anything far larger is not ours.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Writes the reason only when error is non-null and returns an empty optional of the asked type,
// so a failing lambda can return its result directly.
template <typename T> std::optional<T> failWith(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// The file's object; an absent file reads as an empty object, a refused one as nothing.
std::optional<QJsonObject> readJson(const QString& folder, const QString& name, QString* error)
{
    // A missing file reads as an empty object, so a device with no saved profiles loads as having
    // none; every other read failure passes on the file layer's message.
    const files::FileRead file = files::readBeneath(folder, name, MaxFileSize);
    if (file.status == files::FileRead::Missing)
        return QJsonObject();
    if (!file.ok())
        return failWith<QJsonObject>(error, file.error);
    const QString path = folder + QLatin1Char('/') + name;
    const auto refuse
        = [&](const QString& why) { return failWith<QJsonObject>(error, path + QStringLiteral(": ") + why); };
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object (") + parseError.errorString() + QLatin1Char(')'));
    const QJsonValue schema = document.object().value(QLatin1String("schema"));
    // The schema must be a number of at least 1; a file without one is refused rather than guessed
    // at.
    if (!schema.isDouble() || schema.toInt() < 1)
        return refuse(QStringLiteral("schema: missing"));
    // A schema number above SchemaVersion is refused, so an older program does not read a layout
    // it does not know.
    if (schema.toInt() > ProfileBook::SchemaVersion)
        return refuse(QStringLiteral("schema: written by a newer version of the program"));
    return document.object();
}

bool writeJson(const QString& folder, const QString& name, const QJsonObject& json, QString* error)
{
    // The check is made on the serialized bytes and uses the cap that readJson applies, so
    // whatever is written can be read back.
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    if (bytes.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("the profiles would be larger than any profile file");
        return false;
    }
    QString why;
    // The folder is made first; the error falls back to the path when writeBeneath gives no
    // reason.
    if (!QDir().mkpath(folder) || !files::writeBeneath(folder, name, bytes, &why)) {
        if (error)
            *error = QStringLiteral("cannot write ") + (why.isEmpty() ? folder + QLatin1Char('/') + name : why);
        return false;
    }
    return true;
}

// An absent member counts as text, so optional members read as an empty string.
bool isText(const QJsonObject& object, const char* member)
{
    const QJsonValue value = object.value(QLatin1String(member));
    return value.isString() || value.isUndefined();
}

} // namespace

// cleanPath drops a trailing slash ("a/b/" gives "a/b"), so the paths joined below have a single
// separator.
ProfileBook::ProfileBook(const QString& folder)
    : m_folder(QDir::cleanPath(folder))
{
}

namespace {

QString fileName(const DeviceIdentity& identity)
{
    return identity.fileStem() + QStringLiteral(".json");
}

// A device's file name always holds an "@": the rules cannot meet one.
const char* const RulesName = "rules.json";

} // namespace

QString ProfileBook::filePath(const DeviceIdentity& identity) const
{
    return m_folder + QLatin1Char('/') + fileName(identity);
}

QString ProfileBook::rulesPath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(RulesName);
}

std::optional<QString> ProfileBook::checkedName(const QString& name)
{
    // Invisible characters (a byte-order mark, zero-width and direction marks) would make two names look the
    // same, or a name look empty; line and paragraph separators break the lists they are shown in. Looked for
    // before normalising, which drops a leading byte-order mark rather than refusing it.
    // By code point: a character beyond the first plane (an emoji) is a pair of surrogates, fine together,
    // refused alone.
    for (int i = 0; i < name.size(); ++i) {
        // Goes by code point: a high surrogate followed by a low one is joined into one code point
        // and the loop skips the second unit. An emoji such as U+1F600 passes, while a lone
        // surrogate falls into Other_Surrogate and is refused.
        uint code = name.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return std::nullopt;
        default:
            break;
        }
    }
    // One form for one name: a name typed decomposed finds the profile saved composed.
    const QString checked = name.normalized(QString::NormalizationForm_C);
    if (checked.isEmpty() || checked.size() > MaxNameLength || checked.trimmed().isEmpty())
        return std::nullopt;
    return checked;
}

QString ProfileBook::nameRule()
{
    return QStringLiteral(
        "a profile name has 1 to %1 characters, not only spaces, and no control or invisible characters")
        .arg(MaxNameLength);
}

// The name must equal its checked form, so a stored name that is not in composed form is refused
// rather than merged with its composed twin.
bool ProfileBook::isValidName(const QString& name)
{
    const std::optional<QString> checked = checkedName(name);
    return checked && *checked == name;
}

std::optional<ProfileBook::Profiles> ProfileBook::fromJson(const QJsonObject& json, const QString& model, QString* error)
{
    const auto fail = [error](const QString& why) { return failWith<Profiles>(error, why); };
    const QJsonValue byName = json.value(QLatin1String("profiles"));
    // An absent "profiles" member reads as no profiles; any other non-object is refused.
    if (!byName.isObject() && !byName.isUndefined())
        return fail(QStringLiteral("profiles: not an object"));
    const QJsonObject profiles = byName.toObject();
    // The count is capped before any entry is parsed.
    if (profiles.size() > MaxProfiles)
        return fail(QStringLiteral("profiles: more than %1").arg(MaxProfiles));
    Profiles result;
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const QString field = QStringLiteral("profiles.") + it.key();
        if (!isValidName(it.key()))
            return fail(field + QStringLiteral(": not a profile name"));
        if (!it.value().isObject())
            return fail(field + QStringLiteral(": not an object"));
        QString why;
        const auto state = WantedState::fromJson(it.value().toObject(), &why);
        if (!state)
            return fail(field + QLatin1Char('.') + why);
        // Each profile must belong to the model being loaded, so a file copied from another model
        // is refused.
        if (state->identity.model != model)
            return fail(field + QStringLiteral(".model: another device's"));
        result.byName.insert(it.key(), *state);
    }
    // The baseline is optional, but when present it must parse and match the model like a profile.
    if (json.contains(QLatin1String("baseline"))) {
        QString why;
        const auto baseline = WantedState::fromJson(json.value(QLatin1String("baseline")).toObject(), &why);
        if (!baseline)
            return fail(QStringLiteral("baseline.") + why);
        if (baseline->identity.model != model)
            return fail(QStringLiteral("baseline.model: another device's"));
        result.baseline = *baseline;
    }
    if (!isText(json, "active"))
        return fail(QStringLiteral("active: not a text"));
    result.active = json.value(QLatin1String("active")).toString();
    // A non-empty active name must be one of the loaded profiles; an empty one means no profile is
    // active.
    if (!result.active.isEmpty() && !result.byName.contains(result.active))
        return fail(QStringLiteral("active: names no profile"));
    return result;
}

// schema, active (possibly empty) and profiles are always written; baseline is written only when
// it is set.
QJsonObject ProfileBook::toJson(const Profiles& profiles)
{
    QJsonObject byName;
    for (auto it = profiles.byName.begin(); it != profiles.byName.end(); ++it)
        byName.insert(it.key(), it.value().toJson());
    QJsonObject json { { QStringLiteral("schema"), SchemaVersion }, { QStringLiteral("active"), profiles.active },
        { QStringLiteral("profiles"), byName } };
    if (profiles.baseline)
        json.insert(QStringLiteral("baseline"), profiles.baseline->toJson());
    return json;
}

std::optional<ProfileBook::Profiles> ProfileBook::load(const DeviceIdentity& identity, QString* error) const
{
    const QString path = filePath(identity);
    const auto json = readJson(m_folder, fileName(identity), error);
    if (!json)
        return std::nullopt;
    QString why;
    // Check failures are prefixed with the file's path; readJson's own errors already carry it.
    auto profiles = fromJson(*json, identity.model, &why);
    if (!profiles)
        return failWith<Profiles>(error, path + QStringLiteral(": ") + why);
    return profiles;
}

bool ProfileBook::save(const DeviceIdentity& identity, const Profiles& profiles, QString* error)
{
    return writeJson(m_folder, fileName(identity), toJson(profiles), error);
}

bool ProfileBook::remove(const DeviceIdentity& identity)
{
    // True when there was no file or it was removed, so pruning a device without profiles
    // succeeds.
    return !QFile::exists(filePath(identity)) || QFile::remove(filePath(identity));
}

void ProfileBook::setAside(const DeviceIdentity& identity)
{
    const QString path = filePath(identity);
    // QFile::rename does not replace an existing file, so an older ".bad" copy is removed first;
    // the return values are not checked.
    QFile::remove(path + QStringLiteral(".bad"));
    QFile::rename(path, path + QStringLiteral(".bad"));
}

std::optional<QVector<ProfileBook::Rule>> ProfileBook::rules(QString* error) const
{
    // A missing rules file reads as an empty object, whose absent "rules" gives an empty list.
    const auto json = readJson(m_folder, QLatin1String(RulesName), error);
    if (!json)
        return std::nullopt;
    const QJsonValue rules = json->value(QLatin1String("rules"));
    if (!rules.isArray() && !rules.isUndefined())
        return failWith<QVector<Rule>>(error, rulesPath() + QStringLiteral(": rules: not an array"));
    QString why;
    auto parsed = parseRules(rules.toArray(), &why);
    if (!parsed)
        return failWith<QVector<Rule>>(error, rulesPath() + QStringLiteral(": ") + why);
    return parsed;
}

bool ProfileBook::setRules(const QVector<Rule>& rules, QString* error)
{
    // The whole file is rewritten, with the current schema number.
    const QJsonObject json { { QStringLiteral("schema"), SchemaVersion }, { QStringLiteral("rules"), rulesToJson(rules) } };
    return writeJson(m_folder, QLatin1String(RulesName), json, error);
}

std::optional<QVector<ProfileBook::Rule>> ProfileBook::parseRules(const QJsonArray& json, QString* error)
{
    const auto fail = [error](const QString& why) { return failWith<QVector<Rule>>(error, why); };
    // The count is capped before any rule is parsed.
    if (json.size() > MaxRules)
        return fail(QStringLiteral("Rules: more than %1 rules").arg(MaxRules));
    QVector<Rule> rules;
    for (int i = 0; i < json.size(); ++i) {
        const QString field = QStringLiteral("Rules[%1]").arg(i);
        if (!json.at(i).isObject())
            return fail(field + QStringLiteral(": not an object"));
        const QJsonObject o = json.at(i).toObject();
        // All three members must be text or absent; an absent one reads as empty.
        for (const char* member : { "program", "Version", "profile" }) {
            if (!isText(o, member))
                return fail(field + QLatin1Char('.') + QLatin1String(member) + QStringLiteral(": not a text"));
        }
        Rule rule { o.value(QLatin1String("program")).toString(), o.value(QLatin1String("Version")).toString(),
            o.value(QLatin1String("profile")).toString() };
        // The device key is capped with MaxProgramLength, the same limit as a program name.
        if (rule.version.isEmpty() || rule.version.size() > MaxProgramLength)
            return fail(field + QStringLiteral(".Version: not a device"));
        // The profile name is stored in its checked, composed form, so the rules match the names
        // that profile files hold.
        const std::optional<QString> profile = checkedName(rule.profile);
        if (!profile)
            return fail(field + QStringLiteral(".profile: not a profile name"));
        rule.profile = *profile;
        // The program is an executable's file name, as the active-window source reports it.
        if (rule.program.size() > MaxProgramLength || rule.program.contains(QLatin1Char('/'))
            || (!rule.program.isEmpty() && !checkedName(rule.program.left(MaxNameLength))))
            return fail(field + QStringLiteral(".program: not a program's file name"));
        // At most one rule per program and device, with an empty program counting as one program;
        // otherwise pick could meet two answers.
        for (const Rule& earlier : rules) {
            if (earlier.program == rule.program && earlier.version == rule.version)
                return fail(field + QStringLiteral(": a second rule for the same program and device"));
        }
        rules.append(rule);
    }
    return rules;
}

QJsonArray ProfileBook::rulesToJson(const QVector<Rule>& rules)
{
    QJsonArray json;
    for (const Rule& rule : rules)
        json.append(QJsonObject { { QStringLiteral("program"), rule.program }, { QStringLiteral("Version"), rule.version },
            { QStringLiteral("profile"), rule.profile } });
    return json;
}

// Among the rules for the device, an exact program match returns at once, else the last rule with
// an empty program serves as the default, else the result is empty. With {"", V, "Work"} and
// {"game.exe", V, "Play"}, "game.exe" gives "Play" and "editor.exe" gives "Work"; an empty program
// always takes the default.
QString ProfileBook::pick(const QVector<Rule>& rules, const QString& version, const QString& program)
{
    QString fallback;
    for (const Rule& rule : rules) {
        if (rule.version != version)
            continue;
        if (!program.isEmpty() && rule.program == program)
            return rule.profile;
        if (rule.program.isEmpty())
            fallback = rule.profile;
    }
    return fallback;
}
