// Files the programs read and write: the stored files, the pack and the tools' outputs.
//
// Reading opens regular files only, and never waits: a FIFO, a device or a folder at the path is
// refused before anything blocks on it.
//
// Writing goes to a temporary file in the target's folder, renamed over the target once every
// byte is on the disk, so a failed write leaves the old file whole. A symbolic link is followed:
// its target is replaced and the link stays. A read-only target is left as it is, and nothing is
// ever renamed over something that is not a regular file: a FIFO or a character device (a pipe,
// a terminal, /dev/null) is written in place when the caller allows streams, and refused
// otherwise; a folder, a socket or a block device is always refused.
//
// PlatformFiles.cpp needs nothing else of the platform layer, so tools and harnesses may build it
// alone (only the wide-path open below lives in PlatformCommon.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum EPlatformOpen
{
    PLATFORM_OPENED,     // *ppFile is open for binary reading
    PLATFORM_MISSING,    // nothing at the path
    PLATFORM_UNREADABLE, // something is there but cannot be read as a file (*pstrWhy says why)
};

// Opens szPath for binary reading; *pnSize (when given) gets the file's size.
EPlatformOpen PlatformOpenRegular(const char *szPath, FILE **ppFile, uint64_t *pnSize, std::string *pstrWhy);
// The same for a wide path (PlatformCommon.cpp, which turns it into UTF-8).
EPlatformOpen PlatformOpenRegular(const wchar_t *szPath, FILE **ppFile, uint64_t *pnSize, std::string *pstrWhy);

// Opens the regular file at szPath for appending (made when missing; emptied first with
// bEmpty), never waiting: a FIFO, a device or a folder at the path is refused with *pstrWhy.
// For a log, which is written a line at a time and not through a temporary file.
FILE *PlatformOpenAppend(const char *szPath, bool bEmpty, std::string *pstrWhy);
FILE *PlatformOpenAppend(const wchar_t *szPath, bool bEmpty, std::string *pstrWhy);

// Whether an output at szPath would be written in place (a FIFO or a character device).
bool PlatformIsStream(const char *szPath);

// One output file being written: Begin, write to File(), Commit. Whatever is not committed is
// discarded and the target left as it was.
class CPlatformOutput
{
public:
    CPlatformOutput() = default;
    ~CPlatformOutput();
    CPlatformOutput(const CPlatformOutput &) = delete;
    CPlatformOutput &operator=(const CPlatformOutput &) = delete;

    // Checks the target and opens the temporary file (or, with bStreams, a FIFO or character
    // device in place); false with *pstrWhy (naming the path) when the output is refused or
    // cannot be made.
    bool Begin(const char *szPath, std::string *pstrWhy, bool bStreams = false);
    FILE *File() const { return m_pFile; }
    // Flushes to the disk and renames onto the target; false with *pstrWhy on failure.
    bool Commit(std::string *pstrWhy);
    void Abort();

private:
    FILE *m_pFile = nullptr;
    std::string m_strTarget; // the path after following links
    std::string m_strTemp;
    unsigned m_nMode = 0;    // the new file's permissions
    bool m_bInPlace = false; // a stream written where it is
};

// Empties the regular file at szPath where it is, allocating nothing unless it fails (a frame
// may call it): true when it is empty now or nothing is there; a read-only file is left as it is.
bool PlatformEmptyInPlace(const char *szPath, std::string *pstrWhy);

// The whole of a small buffer as the regular file at szPath, replaced as an output is (a
// temporary file beside it renamed over it, a link followed, a read-only file or one that is
// not regular left as it is), with system calls on fixed buffers only: a frame may call it.
// It allocates only to say why it failed.
bool PlatformReplaceFromFrame(const char *szPath, const void *pData, size_t nSize, std::string *pstrWhy);

// Removes from szFolder what writes of the named targets left behind when the program was
// killed while writing: regular files named TARGET.XXXXXX (six letters or digits, as Begin makes
// them) older than nMinAgeSeconds. Returns how many were removed.
int PlatformRemoveLeftovers(const char *szFolder, const char *const *aszTargets, size_t nTargets,
                            int nMinAgeSeconds);

// The whole of a buffer as one output.
bool PlatformWriteFile(const char *szPath, const void *pData, size_t nSize, std::string *pstrWhy,
                       bool bStreams = false);
