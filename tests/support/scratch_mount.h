#pragma once

#include <QString>

#include <sched.h>
#include <sys/mount.h>

namespace brezmor {

// Mounts a small tmpfs on `folder` (read-only with MS_RDONLY), in a mount
// namespace of the test process's own, so that nothing outside sees it and
// the end of the process takes it away. False where mounting is not allowed
// (not root, or a container that forbids it): the caller then skips.
inline bool MountScratchFileSystem(const QString& folder, const char* options, unsigned long flags = 0)
{
    static const bool ownNamespace =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ownNamespace && ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", flags, options) == 0;
}

inline void UnmountScratchFileSystem(const QString& folder)
{
    ::umount2(folder.toLocal8Bit().constData(), MNT_DETACH);
}

}  // namespace brezmor
