#pragma once

#include "session/wanted_state.h"

#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

// Named profiles of each device and the rules that pick one by the active program, in one folder
// ("profiles/" of the device store): "<model>@<serial>.json" per device and "rules.json". Readable
// JSON, atomic writes; a file that is corrupt, of a newer schema or hostile is refused as a whole,
// never half-read, and never overwritten by a change (it is moved aside to "<name>.bad" first).
class ProfileBook {
public:
    static constexpr int SchemaVersion = 1;
    static constexpr int MaxProfiles = 64;
    static constexpr int MaxRules = 256;
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxProgramLength = 255;

    struct Profiles {
        QString active; // empty when none is
        QMap<QString, WantedState> byName;
        // What the device held (non-empty properties, its whole memory) when its first profile was saved:
        // the value of a setting a profile does not hold, because it was first made after that profile.
        std::optional<WantedState> baseline;
    };
    // "When the active window belongs to program, give the device Version the profile"; an empty
    // program is the default rule of that device.
    struct Rule {
        QString program;
        QString version;
        QString profile;
        bool operator==(const Rule& o) const
        {
            return program == o.program && version == o.version && profile == o.profile;
        }
    };

    explicit ProfileBook(const QString& folder);

    QString folder() const { return m_folder; }
    QString filePath(const DeviceIdentity& identity) const;
    QString rulesPath() const;

    // The device's profiles (none when it has no file yet); nothing, with error naming the file and the
    // field, when the file is refused.
    std::optional<Profiles> load(const DeviceIdentity& identity, QString* error = nullptr) const;
    // Writes atomically; false (with error) when it cannot be written or would be larger than any profile file.
    bool save(const DeviceIdentity& identity, const Profiles& profiles, QString* error = nullptr);
    // Removes the device's profiles (its file); false when a file stays.
    bool remove(const DeviceIdentity& identity);
    // Keeps a refused file as "<name>.bad" for a person to look at, so that changes can start afresh.
    void setAside(const DeviceIdentity& identity);

    // The rules (none without a file); nothing, with error, when the file is refused.
    std::optional<QVector<Rule>> rules(QString* error = nullptr) const;
    bool setRules(const QVector<Rule>& rules, QString* error = nullptr);

    // Validates a page's rule list; names the first bad entry ("Rules[2].profile: not a profile name").
    static std::optional<QVector<Rule>> parseRules(const QJsonArray& json, QString* error);
    static QJsonArray rulesToJson(const QVector<Rule>& rules);
    // The profile the rules give a device for a program: its rule for the program, else its default
    // rule; empty when neither exists.
    static QString pick(const QVector<Rule>& rules, const QString& version, const QString& program);
    // The one check of a profile name: the name in the form it is stored and looked up in (NFC), or
    // nothing when it is no name: empty, only spaces, longer than 64 characters, or holding a control
    // character or an invisible one (a byte-order mark, zero-width or direction marks, separators).
    static std::optional<QString> checkedName(const QString& name);
    // What a refused name is told.
    static QString nameRule();
    // True for a name in its checked form, as every stored name is.
    static bool isValidName(const QString& name);
    // The profiles of a file's JSON, every field checked; the model must be the device's.
    static std::optional<Profiles> fromJson(const QJsonObject& json, const QString& model, QString* error);
    static QJsonObject toJson(const Profiles& profiles);

private:
    QString m_folder;
};
