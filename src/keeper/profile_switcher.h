#pragma once

#include "keeper/profile_book.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVariantList>

#include <memory>

class ActiveWindow;
class FunctionMap;
class DeviceStore;
class Keeper;

// Saves a device's settings as a named profile and makes a profile the device's settings. A profile
// holds what the wanted state holds (every setting made through the client), every other setting the
// model lays out as the device holds it (or, where the device cannot say, its factory value), and, so that switching
// between profiles always lands on the same settings, the device's present bytes of every region
// another profile of the device holds; the device's first profile also keeps what the device held
// then (the baseline), the value of settings first made after a profile was saved. Activating records
// the profile as wanted and writes only what differs on the device, each write verified. With an
// active-window source, the rules switch every present device to its profile for the program in front
// (or its default). Lives on the GUI thread; switches by the rules run on a thread of their own, one
// at a time, under the store's write lock (so never beside another write through the keeper or the
// page commands) and never while a firmware update runs (the rules apply again when it ends).
class ProfileSwitcher : public QObject {
    Q_OBJECT
public:
    // folder: where the profile files live.
    ProfileSwitcher(DeviceStore& store, Keeper& keeper, const QString& folder, QObject* parent = nullptr);
    // Waits for a switch that runs.
    ~ProfileSwitcher() override;

    ProfileBook& book() { return m_book; }
    // The function map factory values are encoded with; under the store's write lock only.
    const FunctionMap& functionMap();

    // The device (key of the keeper's present devices) as it is now becomes profile name, made or
    // replaced, and the active one. False, with error, when the name or the files are refused, the
    // device has the most profiles already, or a region cannot be read.
    bool save(const QString& key, const DeviceIdentity& identity, const QString& name, QString* error);
    // The stretches written to make the device hold the profile (0 when it did already), or -1 with error.
    int activate(const QString& key, const DeviceIdentity& identity, const QString& name, QString* error);

    // Follows the active program from now on, starting with the one in front now. Not owned.
    void setActiveWindow(ActiveWindow* window);
    // Applies the rules for program on the switching thread; when programs come faster than switches, only
    // the latest is switched to.
    void follow(const QString& program);
    // Applies the rules for the program in front now, when there is an active-window source.
    void followActiveProgram();
    // A switch is waiting or running.
    bool isSwitching() const;

    // Rules of the device that name profile name name newName instead; an empty newName drops them.
    void renameInRules(const QString& version, const QString& name, const QString& newName);

signals:
    // "DeviceReapplied" (key, stretches written) when activating wrote something; "ProfileActivated"
    // (key, profile name) whenever a device's active profile changed, by saving, activating or a rule
    // (KeeperCommands raises it for a rename or deletion of the active profile).
    void hostEvent(const QString& name, const QVariantList& args);

private:
    // Activates, on every present device, the profile the rules give it for program (nothing for a
    // device without a rule for it and without a default, or whose profile is active already).
    void applyRules(const QString& program);
    // On the switching thread: the latest program followed, until none is waiting.
    void runSwitches();

    DeviceStore& m_store;
    Keeper& m_keeper;
    ProfileBook m_book;
    std::unique_ptr<FunctionMap> m_functionMap; // parsed when first needed
    ActiveWindow* m_activeWindow = nullptr;

    QThread m_thread;
    QObject m_threadContext; // lives on m_thread: what is posted to it runs there
    mutable QMutex m_followLock; // guards the three below
    QString m_program;
    bool m_waiting = false;
    bool m_running = false;
};
