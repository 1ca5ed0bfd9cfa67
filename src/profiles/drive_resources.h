#pragma once

#include <QByteArray>
#include <QString>

// The built-in documents compiled in under ":/drive/".
namespace drive {

// Registers the documents; the library is static, so a reader calls this before the first lookup.
void initResources();

// Bytes of ":/drive/" + name; empty when there is no such document or the name
// tries to leave the folder.
QByteArray readResource(const QString& name);

} // namespace drive
