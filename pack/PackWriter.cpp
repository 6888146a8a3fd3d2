/*
 * Builds a pack entry by entry in the stream of a CPlatformOutput: Open, any number of adds, then
 * Commit or Abort. Both ways of adding, from memory and from a file, go through WriteHeader, which
 * checks the name and that the pack is open, and then append the data. A non-null m_pFile marks
 * the pack as open. Failures leave their reason in m_strError; bytes already appended are not
 * taken back, so a pack with a failed add is to be aborted.
 */
#include "pack/PackWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "pack/PackLookup.h"

namespace
{

void PutLE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

std::string ErrnoText() { return std::string(strerror(errno)); }

} // namespace

CPackWriter::~CPackWriter() { Abort(); }

KRESULT CPackWriter::Fail(const std::string &strWhy)
{
    m_strError = strWhy;
    return K_FAIL;
}

KRESULT CPackWriter::Open(const char *szPath)
{
    // A pack still in progress is dropped first, so one object can write several packs in turn.
    Abort();
    if (!szPath || !*szPath)
        return Fail("no pack path given");
    m_strPath = szPath;
    if (!m_Output.Begin(szPath, &m_strError, true))
        return K_FAIL;
    m_pFile = m_Output.File();
    return K_OK;
}

KRESULT CPackWriter::WriteHeader(const char *szName, uint32_t dwNameLength, uint32_t dwSize)
{
    if (!m_pFile)
        return Fail("the pack is not open");
    if (!szName || dwNameLength == 0)
        return Fail("an entry needs a name");
    if (dwNameLength > K_PACK_NAME_MAX)
        return Fail("entry name longer than " + std::to_string(K_PACK_NAME_MAX) + " bytes: \"" +
                    std::string(szName, dwNameLength) + "\"");
    // The name is scrambled in this copy, which leaves the caller's text as it was. "abc" with 10
    // bytes of data gives 0A 00 00 00, 03 00 00 00 and three scrambled bytes, 11 in all.
    uint8_t abyHeader[8 + K_PACK_NAME_MAX];
    PutLE32(abyHeader, dwSize);
    PutLE32(abyHeader + 4, dwNameLength);
    memcpy(abyHeader + 8, szName, dwNameLength);
    PackScrambleName(abyHeader + 8, dwNameLength);
    if (fwrite(abyHeader, 1, 8 + dwNameLength, m_pFile) != 8 + dwNameLength)
        return Fail("cannot write \"" + m_strPath + "\": " + ErrnoText());
    return K_OK;
}

KRESULT CPackWriter::Add(const char *szName, uint32_t dwNameLength, const void *pData, uint32_t dwSize)
{
    if (dwSize && !pData)
        return Fail("entry data missing");
    if (KFailed(WriteHeader(szName, dwNameLength, dwSize)))
        return K_FAIL;
    if (dwSize && fwrite(pData, 1, dwSize, m_pFile) != dwSize)
        return Fail("cannot write \"" + m_strPath + "\": " + ErrnoText());
    return K_OK;
}

KRESULT CPackWriter::Add(const char *szName, const void *pData, uint32_t dwSize)
{
    // Counting stops one past the limit, so a 300-character name measures 265 and is refused by
    // WriteHeader instead of being cut. A null name counts as 0 and is refused too.
    return Add(szName, szName ? (uint32_t)strnlen(szName, K_PACK_NAME_MAX + 1) : 0, pData, dwSize);
}

KRESULT CPackWriter::AddFile(const char *szName, const char *szFilePath)
{
    if (!m_pFile)
        return Fail("the pack is not open");
    FILE *pIn = nullptr;
    uint64_t nSize = 0;
    std::string strWhy;
    const EPlatformOpen eOpen = szFilePath ? PlatformOpenRegular(szFilePath, &pIn, &nSize, &strWhy) : PLATFORM_MISSING;
    if (eOpen != PLATFORM_OPENED)
        return Fail(std::string("cannot open \"") + (szFilePath ? szFilePath : "") +
                    "\": " + (eOpen == PLATFORM_MISSING ? std::string("no such file") : strWhy));
    KRESULT hr = K_FAIL;
    // The header has 32 bits for the size, so this test must precede the cast: 4 GiB would become
    // 0. From here on errors set hr instead of returning, so that pIn is closed on every path.
    if (nSize > UINT32_MAX)
        hr = Fail(std::string("\"") + szFilePath + "\" is larger than 4 GiB - 1 bytes");
    else if (!KFailed(WriteHeader(szName, szName ? (uint32_t)strnlen(szName, K_PACK_NAME_MAX + 1) : 0,
                                  (uint32_t)nSize)))
    {
        // Copy exactly the size written in the header, whatever happens to the file meanwhile.
        uint8_t abyBuffer[65536];
        uint64_t nLeft = (uint64_t)nSize;
        hr = K_OK;
        while (nLeft)
        {
            const size_t nChunk = nLeft < sizeof(abyBuffer) ? (size_t)nLeft : sizeof(abyBuffer);
            // The header already promises nSize bytes; with fewer, a reader would take the
            // following entry for data.
            if (fread(abyBuffer, 1, nChunk, pIn) != nChunk)
            {
                hr = Fail(std::string("\"") + szFilePath + "\" ended early (changed while packing?)");
                break;
            }
            if (fwrite(abyBuffer, 1, nChunk, m_pFile) != nChunk)
            {
                hr = Fail("cannot write \"" + m_strPath + "\": " + ErrnoText());
                break;
            }
            nLeft -= nChunk;
        }
    }
    fclose(pIn);
    return hr;
}

KRESULT CPackWriter::Commit()
{
    if (!m_pFile)
        return Fail("the pack is not open");
    // Cleared before the outcome is known, so no entry can be added after a Commit, even a failed
    // one.
    m_pFile = nullptr;
    return m_Output.Commit(&m_strError) ? K_OK : K_FAIL;
}

void CPackWriter::Abort()
{
    // The stream belongs to m_Output, so the pointer is only forgotten here, not closed.
    m_pFile = nullptr;
    m_Output.Abort();
}

KRESULT WriteFileAtomic(const char *szPath, const void *pData, size_t nSize, std::string *pstrError)
{
    return PlatformWriteFile(szPath, pData, nSize, pstrError, true) ? K_OK : K_FAIL;
}
