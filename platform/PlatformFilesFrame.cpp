// The stored files a game writes while it is played, after each move: the same replacement as
// CPlatformOutput's, on fixed buffers, so that the frame in which a move ends allocates nothing.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PlatformFiles.h"

namespace
{
// Gives false every time, so a caller can fail in one return statement. errno arrives by value,
// read before the string building here could change it; 0 leaves the system's text out.
bool Why(std::string *pstrWhy, const char *szPath, const char *szWhat, int nErrno)
{
    if (pstrWhy)
        *pstrWhy = std::string("\"") + szPath + "\" " + szWhat + (nErrno ? std::string(": ") + strerror(nErrno) : "");
    return false;
}
} // namespace

bool PlatformReplaceFromFrame(const char *szPath, const void *pData, size_t nSize, std::string *pstrWhy)
{
    char szTarget[PATH_MAX];
    struct stat st;
    bool bExisted = lstat(szPath, &st) == 0;
    if (bExisted && S_ISLNK(st.st_mode))
    {
        // The link stays; what it points at is replaced.
        if (!realpath(szPath, szTarget))
            return Why(pstrWhy, szPath, "cannot be followed", errno);
        // st still describes the link, so the target is looked at afresh; if that fails, its errno
        // is what the ENOENT test below reads.
        bExisted = lstat(szTarget, &st) == 0;
    }
    else if (snprintf(szTarget, sizeof(szTarget), "%s", szPath) >= (int)sizeof(szTarget))
        return Why(pstrWhy, szPath, "is too long a path", 0);
    unsigned nMode = 0644;
    if (bExisted)
    {
        if (!S_ISREG(st.st_mode))
            return Why(pstrWhy, szPath, "is not a regular file: refused, nothing was written", 0);
        if ((st.st_mode & 0222) == 0 || access(szTarget, W_OK) != 0)
            return Why(pstrWhy, szPath, "is read-only: it was left as it is", 0);
        nMode = (unsigned)(st.st_mode & 0777);
    }
    else if (errno != ENOENT)
        return Why(pstrWhy, szPath, "cannot be written", errno);

    char szTemp[PATH_MAX];
    // snprintf returns the length it wanted, so a result equal to the buffer's size already means
    // a cut path. With a PATH_MAX of 4096, a target of 4088 characters fits with its 7 more and
    // the final zero; 4089 is refused.
    if (snprintf(szTemp, sizeof(szTemp), "%s.XXXXXX", szTarget) >= (int)sizeof(szTemp))
        return Why(pstrWhy, szPath, "is too long a path", 0);
    // Made in the target's own folder, because rename cannot cross file systems.
    const int fd = mkostemp(szTemp, O_CLOEXEC);
    if (fd < 0)
        return Why(pstrWhy, szPath, "cannot have a file made beside it", errno);
    const char *p = static_cast<const char *>(pData);
    size_t nLeft = nSize;
    int nErrno = 0;
    while (nLeft > 0 && !nErrno)
    {
        // A write may take only part: 4 of 10 bytes leaves 6 for the next round. An interrupted
        // one is tried again.
        ssize_t n = write(fd, p, nLeft);
        if (n > 0)
        {
            p += n;
            nLeft -= (size_t)n;
        }
        else if (n < 0 && errno != EINTR)
            nErrno = errno;
    }
    // mkostemp makes the file 0600, so the mode is set here. Data must be synced before the
    // rename, or a crash could leave the target's name on incomplete contents.
    if (!nErrno && (fchmod(fd, nMode) != 0 || fsync(fd) != 0))
        nErrno = errno;
    // Closed even after a failure, whose error is kept over a later one.
    if (close(fd) != 0 && !nErrno)
        nErrno = errno;
    if (!nErrno && rename(szTemp, szTarget) != 0)
        nErrno = errno;
    if (nErrno)
    {
        unlink(szTemp);
        return Why(pstrWhy, szPath, "cannot be written", nErrno);
    }
    return true;
}
