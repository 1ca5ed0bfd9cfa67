#pragma once

#include "window/package/lzma_raw.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace package {

// The three readers of packages differ in what happens to the source, where
// entries land and how the target base comes to exist.
enum class Variant {
    Theme, // source kept; entry lands at base/path; base and missing folders created
    Page, // source deleted once read; entry lands at base/path-without-first-component; base created (one level)
    Update, // as Page, but the base must exist already
};

struct Progress {
    int entriesDone = 0;
    int entryCount = 0;
    quint64 bytesDone = 0;
    quint64 bytesTotal = 0;
};

struct ExtractOptions {
    Variant variant = Variant::Theme;
    QString source; // the package file
    QString targetBase; // folder the entries land in
    lzmaraw::Limits limits;
    std::function<void(const Progress&)> progress; // after each entry is written
};

struct ExtractResult {
    bool ok = false;
    QString error; // for logs and tools; pages see only the result
    QStringList written; // relative paths under the target base, in package order
};

// Reads, checks and extracts a package. Entries are written into a staging
// folder inside the target base and moved into place only when all of them
// have been read and written, so a failed package leaves the target as it was.
// Paths never leave the target base, and nothing follows a symlink found there.
ExtractResult extract(const ExtractOptions& options);

// Where an entry path lands below the target base for a variant, or nothing
// for a path that is absolute, empty, has empty, "." or ".." components, or
// uses backslashes.
std::optional<QString> entryTarget(Variant variant, const QString& path);

} // namespace package
