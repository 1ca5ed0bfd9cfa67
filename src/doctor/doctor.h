#pragma once

#include <QString>
#include <QVector>

class SystemProbe;

// One finding of the doctor: what was checked, how it stands, and what to do about it.
struct Diagnosis {
    enum class Status { Ok, Warning, Problem }; // a Problem keeps the client from being used
    QString name; // "devices", "virtual input", "display", "tray", "sound", "notifications", "device library"
    Status status = Status::Ok;
    QString text; // one line: what was found and, when not Ok, what to fix
};

// Runs every check against probe; deviceLibrary is the library the client would load.
QVector<Diagnosis> diagnose(const SystemProbe& probe, const QString& deviceLibrary);

// Whether any finding is a Problem (the doctor then ends with status 1).
bool blocksUse(const QVector<Diagnosis>& findings);

// "ok", "warning" or "problem".
QString statusName(Diagnosis::Status status);

// One line per finding, "[status] name: text".
QString formatReport(const QVector<Diagnosis>& findings);

// The page's form: {"Ok":bool,"Checks":[{"Name","Status","Text"}]} as compact JSON.
QString reportJson(const QVector<Diagnosis>& findings);
