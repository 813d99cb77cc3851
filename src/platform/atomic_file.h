#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brezmor {

// What a replacement promises after a power cut. State, settings and data
// files are flushed to the disk before the rename. A generated file (a web
// page, realtime.txt), made anew at the next round, is only renamed into
// place: whoever reads it (an upload, a web server) still never sees half of
// it, and the round does not wait on the disk, which on a memory card can
// take a large part of a second per file.
enum class Durability { Flushed, RenamedOnly };

// Replaces a file's content through a temporary file in the same folder and
// a rename, so that a power cut leaves either the old or the new file whole,
// never a truncated one. Creates the folder when missing. Something other
// than a regular file in the file's place (a folder, a named pipe, a device,
// also at the end of a symbolic link) is left alone and the write refused.
// Returns why it failed, or nothing on success; on failure the old file is
// untouched. A new file gets the usual permissions, a replaced one keeps its
// own, and a symbolic link keeps pointing where it did.
[[nodiscard]] std::optional<QString> WriteFileAtomically(const QString& path, const QByteArray& bytes,
                                                         Durability durability = Durability::Flushed);

}  // namespace brezmor
