// Writing resource packs: entries are appended to a temporary file beside the
// target, which replaces the target only when Commit succeeds (an output as
// platform/PlatformFiles.h writes it: links followed, anything but a regular,
// writable file refused).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/KTypes.h"
#include "platform/PlatformFiles.h"

class CPackWriter
{
public:
    CPackWriter() = default;
    ~CPackWriter(); // an uncommitted pack is discarded
    CPackWriter(const CPackWriter &) = delete;
    CPackWriter &operator=(const CPackWriter &) = delete;

    // Starts a pack that will become szPath.
    KRESULT Open(const char *szPath);
    // Appends one entry. The name (1 to 264 bytes) is stored scrambled.
    KRESULT Add(const char *szName, uint32_t dwNameLength, const void *pData, uint32_t dwSize);
    KRESULT Add(const char *szName, const void *pData, uint32_t dwSize);
    // Appends the contents of a file (at most 4 GiB - 1 bytes).
    KRESULT AddFile(const char *szName, const char *szFilePath);
    // Flushes, closes and renames the temporary file onto the target.
    KRESULT Commit();
    // Drops the temporary file; the target is left as it was.
    void Abort();

    // Why the last operation failed, for messages.
    const std::string &GetError() const { return m_strError; }

private:
    KRESULT Fail(const std::string &strWhy);
    KRESULT WriteHeader(const char *szName, uint32_t dwNameLength, uint32_t dwSize);

    CPlatformOutput m_Output;
    FILE *m_pFile = nullptr; // m_Output's file while the pack is open
    std::string m_strPath;
    std::string m_strError;
};

// Writes the whole of a buffer to szPath as one output (a FIFO or character device in place).
KRESULT WriteFileAtomic(const char *szPath, const void *pData, size_t nSize, std::string *pstrError);
