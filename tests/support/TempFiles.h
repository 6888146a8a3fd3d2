// Temporary files and folders for the tests and benchmarks, whole files read and written, and
// what a command line writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An empty file or a fresh folder named after the prefix in $TMPDIR (or /tmp); its path, or an
// empty string when it cannot be made.
std::string MakeTempFile(const std::string &strPrefix);
std::string MakeTempDir(const std::string &strPrefix);
// Removes the file or the folder with everything in it; true when nothing is left.
bool RemoveTree(const std::string &strPath);

// A folder of its own for one test or fixture, removed with everything in it at the end.
class CTempDir
{
public:
    explicit CTempDir(const std::string &strPrefix) : m_strPath(MakeTempDir(strPrefix)) {}
    ~CTempDir()
    {
        if (!m_strPath.empty())
            RemoveTree(m_strPath);
    }
    CTempDir(const CTempDir &) = delete;
    CTempDir &operator=(const CTempDir &) = delete;

    bool Made() const { return !m_strPath.empty(); }
    const std::string &Path() const { return m_strPath; }
    // A name inside the folder.
    std::string Path(const std::string &strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string &strPath);
std::vector<uint8_t> ReadFileBytes(const std::string &strPath);
// Creates or replaces the file with exactly these bytes; false when any step fails.
bool WriteWholeFile(const std::string &strPath, const void *pData, size_t nSize);
inline bool WriteWholeFile(const std::string &strPath, const std::string &strBytes)
{
    return WriteWholeFile(strPath, strBytes.data(), strBytes.size());
}
inline bool WriteWholeFile(const std::string &strPath, const std::vector<uint8_t> &aBytes)
{
    return WriteWholeFile(strPath, aBytes.data(), aBytes.size());
}

// An ASCII path or text as the engine's wide strings.
std::wstring Widen(const std::string &str);

// What a shell command line wrote on its output, without the line feeds and spaces at its end
// (for the tools that drive a window: xdotool).
std::string CommandOutput(const std::string &strCommand);
