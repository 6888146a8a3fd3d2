/*
 * Creates uniquely named temporary files and folders, reads and writes whole files, and captures
 * what a command prints. Failures come back as an empty result or false, so a caller of
 * ReadWholeFile cannot tell an empty file from an unreadable one.
 */
#include "tests/support/TempFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
std::string TempTemplate(const std::string &strPrefix)
{
    const char *szDir = getenv("TMPDIR");
    // mkstemp and mkdtemp need the six X's at the very end and overwrite them in place, so the
    // same string then holds the real path.
    return std::string(szDir && *szDir ? szDir : "/tmp") + "/" + strPrefix + "XXXXXX";
}
} // namespace

std::string MakeTempFile(const std::string &strPrefix)
{
    std::string str = TempTemplate(strPrefix);
    const int fd = mkstemp(&str[0]);
    if (fd < 0)
        return std::string();
    close(fd);
    return str;
}

std::string MakeTempDir(const std::string &strPrefix)
{
    std::string str = TempTemplate(strPrefix);
    return mkdtemp(&str[0]) ? str : std::string();
}

bool RemoveTree(const std::string &strPath)
{
    std::error_code error;
    std::filesystem::remove_all(strPath, error);
    // symlink_status looks at the link itself, so even a dangling link counts as something left. A
    // path that never existed gives true.
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(strPath, error));
}

std::string ReadWholeFile(const std::string &strPath)
{
    std::string str;
    if (FILE *pFile = fopen(strPath.c_str(), "rb"))
    {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), pFile)) > 0)
            str.append(buf, n);
        fclose(pFile);
    }
    return str;
}

std::vector<uint8_t> ReadFileBytes(const std::string &strPath)
{
    const std::string str = ReadWholeFile(strPath);
    return std::vector<uint8_t>(str.begin(), str.end());
}

bool WriteWholeFile(const std::string &strPath, const void *pData, size_t nSize)
{
    FILE *pFile = fopen(strPath.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = nSize == 0 || fwrite(pData, 1, nSize, pFile) == nSize;
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors that appear only when buffered bytes are flushed.
    return fclose(pFile) == 0 && bWritten;
}

std::wstring Widen(const std::string &str) { return std::wstring(str.begin(), str.end()); }

std::string CommandOutput(const std::string &strCommand)
{
    std::string out;
    if (FILE *p = popen(strCommand.c_str(), "r"))
    {
        char buf[256];
        while (fgets(buf, sizeof(buf), p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}
