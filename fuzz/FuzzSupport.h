// What the harnesses share: checks that stop the run with a reason (the faults no sanitizer sees),
// default libFuzzer flags a harness needs to reach its code, and a scratch file held in memory
// for the readers that take a path.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Stops the run (the input is saved as a crash) when the condition does not hold.
inline void FuzzCheck(bool bCondition, const char *szWhat)
{
    if (bCondition)
        return;
    fprintf(stderr, "FUZZ CHECK FAILED: %s\n", szWhat);
    fflush(stderr);
    __builtin_trap();
}

// Marks the input as one the reader took. With KALTO_FUZZ_ACCEPTED naming a file, each mark adds
// a byte to it: the test command runs every harness once over its seeds this way, to show that
// its corpus holds inputs the reader accepts (a corpus of refused files never reaches the code
// behind the checks).
inline void FuzzAccepted()
{
    static const char *const s_szPath = getenv("KALTO_FUZZ_ACCEPTED");
    if (!s_szPath || !*s_szPath)
        return;
    if (FILE *f = fopen(s_szPath, "ab"))
    {
        fputc('+', f);
        fclose(f);
    }
}

// Puts flags in front of the command line's own, from LLVMFuzzerInitialize (libFuzzer reads its
// flags after that call). A flag given on the command line comes later and wins.
inline void FuzzDefaultFlags(int *pArgc, char ***pArgv, std::initializer_list<const char *> flags)
{
    static std::vector<char *> s_aArgs;
    s_aArgs.clear();
    s_aArgs.push_back((*pArgv)[0]);
    for (const char *sz : flags)
        s_aArgs.push_back(const_cast<char *>(sz));
    for (int i = 1; i < *pArgc; ++i)
        s_aArgs.push_back((*pArgv)[i]);
    s_aArgs.push_back(nullptr);
    *pArgc = (int)s_aArgs.size() - 1;
    *pArgv = s_aArgs.data();
}

// A file whose bytes live in memory (memfd) under a real name with the extension the reader
// wants: a folder of its own in $TMPDIR holds a link NAME to the memory file. Removed at exit.
class CFuzzScratchFile
{
public:
    explicit CFuzzScratchFile(const char *szName)
    {
        const char *szTmp = getenv("TMPDIR");
        std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/kalto-fuzz-XXXXXX";
        std::vector<char> aDir(strTemplate.begin(), strTemplate.end());
        aDir.push_back(0);
        FuzzCheck(mkdtemp(aDir.data()) != nullptr, "cannot make the scratch folder");
        m_strDir = aDir.data();
        m_strPath = m_strDir + "/" + szName;
        m_nFd = memfd_create("kalto-fuzz", 0);
        FuzzCheck(m_nFd >= 0, "cannot make the memory file");
        std::string strTarget = "/proc/self/fd/" + std::to_string(m_nFd);
        FuzzCheck(symlink(strTarget.c_str(), m_strPath.c_str()) == 0, "cannot link the scratch file");
    }
    ~CFuzzScratchFile()
    {
        unlink(m_strPath.c_str());
        rmdir(m_strDir.c_str());
        close(m_nFd);
    }
    CFuzzScratchFile(const CFuzzScratchFile &) = delete;
    CFuzzScratchFile &operator=(const CFuzzScratchFile &) = delete;

    // Replaces the file's bytes.
    void Write(const void *pData, size_t nSize)
    {
        FuzzCheck(ftruncate(m_nFd, 0) == 0, "cannot empty the memory file");
        size_t nDone = 0;
        while (nDone < nSize)
        {
            ssize_t n = pwrite(m_nFd, (const char *)pData + nDone, nSize - nDone, (off_t)nDone);
            FuzzCheck(n > 0, "cannot write the memory file");
            nDone += (size_t)n;
        }
    }
    const std::string &Path() const { return m_strPath; }
    const std::string &Dir() const { return m_strDir; }

private:
    std::string m_strDir;
    std::string m_strPath;
    int m_nFd = -1;
};
