// Builds pack bytes by hand, so tests do not depend on the writer under test.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline void AppendLE32(std::string *pstr, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        pstr->push_back((char)(uint8_t)(v >> (8 * i)));
}

// The name key's bytes as the key lies in memory, least significant first.
inline std::string ScrambleForTest(const std::string &strName)
{
    const uint32_t dwKey = (uint32_t)(KALTO_PACK_KEY);
    std::string str = strName;
    for (size_t i = 0; i < str.size(); ++i)
        str[i] = (char)((uint8_t)str[i] ^ (uint8_t)(dwKey >> (8 * (i % 4))));
    return str;
}

// One entry whose header may lie: D and L are written as given.
inline std::string RawEntry(uint32_t dwSize, uint32_t dwNameLength, const std::string &strName,
                            const std::string &strData)
{
    std::string str;
    AppendLE32(&str, dwSize);
    AppendLE32(&str, dwNameLength);
    str += ScrambleForTest(strName);
    str += strData;
    return str;
}

inline std::string Entry(const std::string &strName, const std::string &strData)
{
    return RawEntry((uint32_t)strData.size(), (uint32_t)strName.size(), strName, strData);
}

// A real file stream holding the bytes (seeks past the end succeed on files).
inline FILE *StreamOf(const std::string &strBytes)
{
    FILE *p = tmpfile();
    if (p)
    {
        if (!strBytes.empty())
            fwrite(strBytes.data(), 1, strBytes.size(), p);
        rewind(p);
    }
    return p;
}
