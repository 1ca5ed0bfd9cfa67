#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// Runs one lab tool command on the lab file; returns the exit status.
int runLabCommand(const QString& labPath, const QStringList& command, QTextStream& out, QTextStream& err);
