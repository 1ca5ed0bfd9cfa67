#pragma once

#include <QString>

#include <optional>

namespace files {

// The absolute path that relative names below the folder base, or nothing when
// it would leave base: an empty or absolute path, a ".." component, a backslash,
// or a symbolic link on the way (or at the end) that points outside base or nowhere.
// The path itself need not exist.
std::optional<QString> resolveUnder(const QString& base, const QString& relative);

// The canonical form of a folder, or its cleaned absolute form when it does not exist (yet).
QString canonicalFolder(const QString& folder);

} // namespace files
