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

// Creates "<path>.XXXXXX" beside the target, so the rename stays on one file system.
FILE *CreateTemp(const std::string &strPath, std::string *pstrTemp)
{
    std::string strTemplate = strPath + ".XXXXXX";
    int fd = mkstemp(&strTemplate[0]);
    if (fd < 0)
        return nullptr;
    FILE *pFile = fdopen(fd, "wb");
    if (!pFile)
    {
        close(fd);
        unlink(strTemplate.c_str());
        return nullptr;
    }
    *pstrTemp = strTemplate;
    return pFile;
}

// Flushes to the disk and closes; false (file closed) when anything failed.
bool FinishFile(FILE *pFile)
{
    bool bOk = fflush(pFile) == 0;
    bOk = bOk && fsync(fileno(pFile)) == 0;
    const bool bClosed = fclose(pFile) == 0;
    return bOk && bClosed;
}

} // namespace

CPackWriter::~CPackWriter() { Abort(); }

KRESULT CPackWriter::Fail(const std::string &strWhy)
{
    m_strError = strWhy;
    return K_FAIL;
}

KRESULT CPackWriter::Open(const char *szPath)
{
    Abort();
    if (!szPath || !*szPath)
        return Fail("no pack path given");
    m_strPath = szPath;
    m_pFile = CreateTemp(m_strPath, &m_strTempPath);
    if (!m_pFile)
        return Fail("cannot create a file beside \"" + m_strPath + "\": " + ErrnoText());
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
    uint8_t abyHeader[8 + K_PACK_NAME_MAX];
    PutLE32(abyHeader, dwSize);
    PutLE32(abyHeader + 4, dwNameLength);
    memcpy(abyHeader + 8, szName, dwNameLength);
    PackScrambleName(abyHeader + 8, dwNameLength);
    if (fwrite(abyHeader, 1, 8 + dwNameLength, m_pFile) != 8 + dwNameLength)
        return Fail("cannot write \"" + m_strTempPath + "\": " + ErrnoText());
    return K_OK;
}

KRESULT CPackWriter::Add(const char *szName, uint32_t dwNameLength, const void *pData, uint32_t dwSize)
{
    if (dwSize && !pData)
        return Fail("entry data missing");
    if (KFailed(WriteHeader(szName, dwNameLength, dwSize)))
        return K_FAIL;
    if (dwSize && fwrite(pData, 1, dwSize, m_pFile) != dwSize)
        return Fail("cannot write \"" + m_strTempPath + "\": " + ErrnoText());
    return K_OK;
}

KRESULT CPackWriter::Add(const char *szName, const void *pData, uint32_t dwSize)
{
    return Add(szName, szName ? (uint32_t)strnlen(szName, K_PACK_NAME_MAX + 1) : 0, pData, dwSize);
}

KRESULT CPackWriter::AddFile(const char *szName, const char *szFilePath)
{
    if (!m_pFile)
        return Fail("the pack is not open");
    FILE *pIn = szFilePath ? fopen(szFilePath, "rb") : nullptr;
    if (!pIn)
        return Fail(std::string("cannot open \"") + (szFilePath ? szFilePath : "") + "\": " + ErrnoText());
    KRESULT hr = K_FAIL;
    off_t nSize = -1;
    if (fseeko(pIn, 0, SEEK_END) == 0)
        nSize = ftello(pIn);
    if (nSize < 0 || fseeko(pIn, 0, SEEK_SET) != 0)
        hr = Fail(std::string("cannot read \"") + szFilePath + "\" (not a regular file?)");
    else if ((uint64_t)nSize > UINT32_MAX)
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
            if (fread(abyBuffer, 1, nChunk, pIn) != nChunk)
            {
                hr = Fail(std::string("\"") + szFilePath + "\" ended early (changed while packing?)");
                break;
            }
            if (fwrite(abyBuffer, 1, nChunk, m_pFile) != nChunk)
            {
                hr = Fail("cannot write \"" + m_strTempPath + "\": " + ErrnoText());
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
    FILE *pFile = m_pFile;
    m_pFile = nullptr;
    if (!FinishFile(pFile))
    {
        m_strError = "cannot write \"" + m_strTempPath + "\": " + ErrnoText();
        unlink(m_strTempPath.c_str());
        m_strTempPath.clear();
        return K_FAIL;
    }
    // mkstemp makes the file private; a pack is an ordinary data file.
    const mode_t nMask = umask(0);
    umask(nMask);
    chmod(m_strTempPath.c_str(), 0666 & ~nMask);
    if (rename(m_strTempPath.c_str(), m_strPath.c_str()) != 0)
    {
        m_strError = "cannot replace \"" + m_strPath + "\": " + ErrnoText();
        unlink(m_strTempPath.c_str());
        m_strTempPath.clear();
        return K_FAIL;
    }
    m_strTempPath.clear();
    return K_OK;
}

void CPackWriter::Abort()
{
    if (m_pFile)
    {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTempPath.empty())
    {
        unlink(m_strTempPath.c_str());
        m_strTempPath.clear();
    }
}

KRESULT WriteFileAtomic(const char *szPath, const void *pData, size_t nSize, std::string *pstrError)
{
    auto fail = [&](const std::string &s) {
        if (pstrError)
            *pstrError = s;
        return K_FAIL;
    };
    if (!szPath || !*szPath)
        return fail("no output path given");
    std::string strTemp;
    FILE *pFile = CreateTemp(szPath, &strTemp);
    if (!pFile)
        return fail(std::string("cannot create a file beside \"") + szPath + "\": " + ErrnoText());
    const bool bWritten = nSize == 0 || fwrite(pData, 1, nSize, pFile) == nSize;
    if (!FinishFile(pFile) || !bWritten)
    {
        std::string s = "cannot write \"" + strTemp + "\": " + ErrnoText();
        unlink(strTemp.c_str());
        return fail(s);
    }
    const mode_t nMask = umask(0);
    umask(nMask);
    chmod(strTemp.c_str(), 0666 & ~nMask);
    if (rename(strTemp.c_str(), szPath) != 0)
    {
        std::string s = std::string("cannot replace \"") + szPath + "\": " + ErrnoText();
        unlink(strTemp.c_str());
        return fail(s);
    }
    return K_OK;
}
