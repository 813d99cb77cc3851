#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <limits>
#include <optional>

namespace brezmor {

// The most each kind of file may hold before a reader refuses it as no file
// of its kind: the state files (today.ini, yesterday.ini, alltime.rec) and the
// settings file are read whole; data files are read a line at a time.
inline constexpr qint64 kStateFileMaxBytes = 1 << 20;
inline constexpr qint64 kSettingsFileMaxBytes = 1 << 20;
inline constexpr qint64 kLineMaxBytes = 64 << 10;
inline constexpr qint64 kNoSizeLimit = std::numeric_limits<qint64>::max();

// Opens `file` (whose name is set) only when it is a regular file of at most
// `maxBytes`; a mode that writes creates it when missing. A folder, named
// pipe, device or socket in a file's place is refused before anything waits
// on it: opening a named pipe waits for a writer for ever, and a device such
// as /dev/zero reads without end. `mode` is ReadOnly, or WriteOnly or
// ReadWrite with Append, optionally Unbuffered. Returns why the file was
// refused or could not be opened ("is a named pipe, not a file"), or nothing
// when it is open.
[[nodiscard]] std::optional<QString> OpenRegularFile(QFile& file, QIODevice::OpenMode mode,
                                                     qint64 maxBytes = kNoSizeLimit);

// Why a file that is to be replaced must be left alone: something other than
// a regular file stands there, or at the end of a symbolic link from there.
// Replacing it would put a file in the place of a device, for root even one
// in /dev. Nothing when the path is a regular file or free.
[[nodiscard]] std::optional<QString> NotReplaceable(const QString& path);

// Writes all of `bytes` to an open file. A disk that fills in the middle
// takes part of the bytes and reports nothing; the rest is then tried once
// more so that the failure names its cause ("No space left on device")
// rather than none. Returns the error text, or nothing on success.
[[nodiscard]] std::optional<QString> WriteAll(QFileDevice& file, QByteArrayView bytes);

}  // namespace brezmor
