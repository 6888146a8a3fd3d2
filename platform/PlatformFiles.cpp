#include "platform/PlatformFiles.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace
{
const char *const NOT_REGULAR = "is not a regular file (a FIFO, a device or a folder)";
const char *const NOT_OUTPUT = "is not a regular file, a FIFO or a character device";

std::string Quoted(const std::string &s) { return "\"" + s + "\""; }

std::string ErrnoText(int nErrno) { return std::string(strerror(nErrno)); }

bool SetWhy(std::string *pstrWhy, const std::string &strWhy)
{
    if (pstrWhy)
        *pstrWhy = strWhy;
    return false;
}

std::string FolderOf(const std::string &strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

// Follows symbolic links to the path that is really written; a link to nothing leads to the
// file it names. False (errno set) on a loop or when a link cannot be read.
bool FollowLinks(const std::string &strPath, std::string *pstrTarget)
{
    std::string strCurrent = strPath;
    for (int nHops = 0; nHops < 40; ++nHops)
    {
        struct stat st;
        if (lstat(strCurrent.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        {
            *pstrTarget = strCurrent;
            return true;
        }
        char szLink[PATH_MAX];
        const ssize_t n = readlink(strCurrent.c_str(), szLink, sizeof(szLink) - 1);
        if (n <= 0)
            return false;
        szLink[n] = 0;
        strCurrent = szLink[0] == '/' ? std::string(szLink) : FolderOf(strCurrent) + "/" + szLink;
    }
    errno = ELOOP;
    return false;
}

// What a new file gets from open(): 0666 less the umask. Read where the kernel shows it, since
// setting the umask to learn it would race with files other threads create meanwhile.
unsigned NewFileMode()
{
#ifdef __EMSCRIPTEN__
    // The browser's file system has no process mask (its umask answers 0777 at first), and
    // a file saved with no permissions could not be read back.
    return 0644u;
#endif
    unsigned nMask = 0;
    bool bFound = false;
    if (FILE *pStatus = fopen("/proc/self/status", "r"))
    {
        char szLine[256];
        while (!bFound && fgets(szLine, sizeof(szLine), pStatus))
            bFound = sscanf(szLine, "Umask: %o", &nMask) == 1;
        fclose(pStatus);
    }
    if (!bFound)
    {
        const mode_t nOld = umask(0);
        umask(nOld);
        nMask = (unsigned)nOld;
    }
    return 0666u & ~nMask;
}
} // namespace

EPlatformOpen PlatformOpenRegular(const char *szPath, FILE **ppFile, uint64_t *pnSize, std::string *pstrWhy)
{
    *ppFile = nullptr;
    if (!szPath || !*szPath)
    {
        SetWhy(pstrWhy, "no path");
        return PLATFORM_UNREADABLE;
    }
    // Looked at before it is opened: opening a FIFO waits for a writer, and a device may act on
    // being opened.
    struct stat st;
    if (stat(szPath, &st) != 0)
    {
        if (errno == ENOENT)
            return PLATFORM_MISSING;
        SetWhy(pstrWhy, ErrnoText(errno));
        return PLATFORM_UNREADABLE;
    }
    if (!S_ISREG(st.st_mode))
    {
        SetWhy(pstrWhy, NOT_REGULAR);
        return PLATFORM_UNREADABLE;
    }
    const int fd = open(szPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        const int nErrno = errno;
        if (nErrno == ENOENT)
            return PLATFORM_MISSING;
        SetWhy(pstrWhy, ErrnoText(nErrno));
        return PLATFORM_UNREADABLE;
    }
    // What was opened is what was looked at, and reads of it wait as reads of files do.
    const int nFlags = fcntl(fd, F_GETFL);
    FILE *pFile = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        SetWhy(pstrWhy, NOT_REGULAR);
    else if (nFlags == -1 || fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK) == -1 || !(pFile = fdopen(fd, "rb")))
        SetWhy(pstrWhy, ErrnoText(errno));
    if (!pFile)
    {
        close(fd);
        return PLATFORM_UNREADABLE;
    }
    if (pnSize)
        *pnSize = (uint64_t)st.st_size;
    *ppFile = pFile;
    return PLATFORM_OPENED;
}

FILE *PlatformOpenAppend(const char *szPath, bool bEmpty, std::string *pstrWhy)
{
    if (!szPath || !*szPath)
    {
        SetWhy(pstrWhy, "no path");
        return nullptr;
    }
    // Without waiting: a FIFO with no reader refuses at once, one with a reader is refused below.
    const int fd = open(szPath, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        SetWhy(pstrWhy, errno == ENXIO || errno == EISDIR ? std::string(NOT_REGULAR) : ErrnoText(errno));
        return nullptr;
    }
    struct stat st;
    const int nFlags = fcntl(fd, F_GETFL);
    FILE *pFile = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        SetWhy(pstrWhy, NOT_REGULAR);
    else if ((bEmpty && ftruncate(fd, 0) != 0) || nFlags == -1 || fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK) == -1 ||
             !(pFile = fdopen(fd, "ab")))
        SetWhy(pstrWhy, ErrnoText(errno));
    if (!pFile)
        close(fd);
    return pFile;
}

int PlatformRemoveLeftovers(const char *szFolder, const char *const *aszTargets, size_t nTargets,
                            int nMinAgeSeconds)
{
    DIR *pDir = szFolder ? opendir(szFolder) : nullptr;
    if (!pDir)
        return 0;
    const time_t nBefore = time(nullptr) - nMinAgeSeconds;
    int nRemoved = 0;
    while (const dirent *e = readdir(pDir))
    {
        const size_t nLen = strlen(e->d_name);
        bool bOurs = false;
        for (size_t i = 0; i < nTargets && !bOurs; ++i)
        {
            const size_t n = strlen(aszTargets[i]);
            bOurs = nLen == n + 7 && memcmp(e->d_name, aszTargets[i], n) == 0 && e->d_name[n] == '.';
            for (size_t k = n + 1; bOurs && k < nLen; ++k)
                bOurs = isalnum((unsigned char)e->d_name[k]) != 0;
        }
        struct stat st;
        // Not followed: a link or anything else of that name is no file of ours.
        if (bOurs && fstatat(dirfd(pDir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime < nBefore && unlinkat(dirfd(pDir), e->d_name, 0) == 0)
            ++nRemoved;
    }
    closedir(pDir);
    return nRemoved;
}

bool PlatformIsStream(const char *szPath)
{
    // Asked of the path itself: /dev/stdout and the like are links that only the kernel follows.
    struct stat st;
    return szPath && stat(szPath, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

CPlatformOutput::~CPlatformOutput() { Abort(); }

bool CPlatformOutput::Begin(const char *szPath, std::string *pstrWhy, bool bStreams)
{
    Abort();
    if (!szPath || !*szPath)
        return SetWhy(pstrWhy, "no output path given");
    std::string strShown = Quoted(szPath);
    if (bStreams && PlatformIsStream(szPath))
    {
        const int fd = open(szPath, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || !(m_pFile = fdopen(fd, "wb")))
        {
            const int nErrno = errno;
            if (fd >= 0)
                close(fd);
            return SetWhy(pstrWhy, "cannot write " + strShown + ": " + ErrnoText(nErrno));
        }
        m_strTarget = szPath;
        m_bInPlace = true;
        return true;
    }
    if (!FollowLinks(szPath, &m_strTarget))
        return SetWhy(pstrWhy, "cannot follow " + strShown + ": " + ErrnoText(errno));
    if (m_strTarget != szPath)
        strShown += " (a link to " + Quoted(m_strTarget) + ")";

    struct stat st;
    m_nMode = NewFileMode();
    const bool bExisted = lstat(m_strTarget.c_str(), &st) == 0;
    if (bExisted)
    {
        if (!S_ISREG(st.st_mode))
            return SetWhy(pstrWhy, strShown + " " + (bStreams ? NOT_OUTPUT : NOT_REGULAR) +
                                       ": refused, nothing was written");
        // The mode bits also stop the superuser, whom access() lets write anything.
        if ((st.st_mode & 0222) == 0 || access(m_strTarget.c_str(), W_OK) != 0)
            return SetWhy(pstrWhy, strShown + " is read-only: it was left as it is");
        m_nMode = (unsigned)(st.st_mode & 0777);
    }
    else if (errno != ENOENT)
        return SetWhy(pstrWhy, "cannot write " + strShown + ": " + ErrnoText(errno));

    std::string strTemplate = m_strTarget + ".XXXXXX";
    const int fd = mkostemp(&strTemplate[0], O_CLOEXEC);
    if (fd < 0)
        return SetWhy(pstrWhy, "cannot create a file beside " + strShown + ": " + ErrnoText(errno));
    m_pFile = fdopen(fd, "wb");
    if (!m_pFile)
    {
        const int nErrno = errno;
        close(fd);
        unlink(strTemplate.c_str());
        return SetWhy(pstrWhy, "cannot write " + strShown + ": " + ErrnoText(nErrno));
    }
    m_strTemp = strTemplate;
    // The new file keeps the owner of the one it replaces where it may (the superuser's tools).
    if (bExisted && (st.st_uid != geteuid() || st.st_gid != getegid()))
        (void)!fchown(fd, st.st_uid, st.st_gid);
    return true;
}

bool CPlatformOutput::Commit(std::string *pstrWhy)
{
    if (!m_pFile)
        return SetWhy(pstrWhy, "no output is open");
    if (m_bInPlace)
    {
        const bool bOk = !ferror(m_pFile) && fflush(m_pFile) == 0;
        const int nErrno = errno ? errno : EIO;
        const bool bClosed = fclose(m_pFile) == 0;
        m_pFile = nullptr;
        m_bInPlace = false;
        if (!bOk || !bClosed)
            return SetWhy(pstrWhy, "cannot write " + Quoted(m_strTarget) + ": " + ErrnoText(nErrno));
        return true;
    }
    FILE *pFile = m_pFile;
    m_pFile = nullptr;
    // errno of the first step that failed: a full disk shows at the write, the flush or the sync.
    bool bOk = !ferror(pFile);
    int nErrno = bOk ? 0 : (errno ? errno : EIO);
    if (bOk && (fflush(pFile) != 0 || fsync(fileno(pFile)) != 0 || fchmod(fileno(pFile), (mode_t)m_nMode) != 0))
    {
        bOk = false;
        nErrno = errno;
    }
    if (fclose(pFile) != 0 && bOk)
    {
        bOk = false;
        nErrno = errno;
    }
    std::string strWhy;
    struct stat st;
    if (!bOk)
        strWhy = "cannot write " + Quoted(m_strTarget) + ": " + ErrnoText(nErrno);
    // Something put in its place meanwhile is not renamed over either.
    else if (lstat(m_strTarget.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        strWhy = Quoted(m_strTarget) + " " + NOT_REGULAR + ": refused, nothing was written";
    else if (rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0)
        strWhy = "cannot replace " + Quoted(m_strTarget) + ": " + ErrnoText(errno);
    if (!strWhy.empty())
    {
        Abort();
        return SetWhy(pstrWhy, strWhy);
    }
    m_strTemp.clear();
    // The rename itself reaches the disk with the folder.
    const int fdFolder = open(FolderOf(m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder >= 0)
    {
        fsync(fdFolder);
        close(fdFolder);
    }
    return true;
}

void CPlatformOutput::Abort()
{
    m_bInPlace = false;
    if (m_pFile)
    {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTemp.empty())
    {
        unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
}

bool PlatformWriteFile(const char *szPath, const void *pData, size_t nSize, std::string *pstrWhy, bool bStreams)
{
    CPlatformOutput output;
    if (!output.Begin(szPath, pstrWhy, bStreams))
        return false;
    // A short write leaves its error on the stream, for Commit to report.
    const size_t nWritten = nSize ? fwrite(pData, 1, nSize, output.File()) : 0;
    (void)nWritten;
    return output.Commit(pstrWhy);
}

bool PlatformEmptyInPlace(const char *szPath, std::string *pstrWhy)
{
    // Only system calls, and no allocation unless it fails: a frame may call this.
    const int fd = open(szPath, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || SetWhy(pstrWhy, Quoted(szPath) + ": " + ErrnoText(errno));
    struct stat st;
    std::string strWhy;
    if (fstat(fd, &st) != 0)
        strWhy = ErrnoText(errno);
    else if (!S_ISREG(st.st_mode))
        strWhy = NOT_REGULAR;
    // As for a replaced file, the mode bits also stop the superuser.
    else if ((st.st_mode & 0222) == 0)
        strWhy = "read-only: it was left as it is";
    else if (st.st_size != 0 && (ftruncate(fd, 0) != 0 || fsync(fd) != 0))
        strWhy = ErrnoText(errno);
    close(fd);
    return strWhy.empty() || SetWhy(pstrWhy, Quoted(szPath) + ": " + strWhy);
}
