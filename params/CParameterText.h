// Typed questions (section, key, default) over a sectioned parameter text.
//
// Text format: "[NAME]" section headers, "KEY = value" lines, "//" or ";" before
// the "=" makes a line a comment. Once a key's section header has been seen, every
// later line is a candidate, so the first occurrence of a key after its header wins
// and a key missing from its own section is answered by a later section.
#pragma once
#include <cstdint>

#include "platform/KTypes.h"

// Longest line kept (characters before the line's end); the rest of a longer line
// is dropped, never read as a line of its own.
constexpr uint32_t K_PARAM_LINE_MAX = 258;
// Line and value buffers, in wide characters, terminating zero included.
constexpr uint32_t K_PARAM_BUFFER = 260;

// Base reader: every getter answers its default, every setter fails.
class CParameters
{
public:
    virtual ~CParameters();

    virtual uint8_t GetBool(const wchar_t *szSection, const wchar_t *szKey, uint8_t bDefault);
    virtual KRESULT SetBool(const wchar_t *szSection, const wchar_t *szKey, uint8_t bValue);
    virtual uint8_t GetByte(const wchar_t *szSection, const wchar_t *szKey, uint8_t byDefault);
    virtual KRESULT SetByte(const wchar_t *szSection, const wchar_t *szKey, uint8_t byValue);
    virtual uint16_t GetWord(const wchar_t *szSection, const wchar_t *szKey, uint16_t wDefault);
    virtual KRESULT SetWord(const wchar_t *szSection, const wchar_t *szKey, uint16_t wValue);
    virtual int32_t GetLong(const wchar_t *szSection, const wchar_t *szKey, int32_t nDefault);
    virtual KRESULT SetLong(const wchar_t *szSection, const wchar_t *szKey, int32_t nValue);
    virtual float GetFloat(const wchar_t *szSection, const wchar_t *szKey, float fDefault);
    virtual KRESULT SetFloat(const wchar_t *szSection, const wchar_t *szKey, float fValue);
    virtual double GetDouble(const wchar_t *szSection, const wchar_t *szKey, double dDefault);
    virtual KRESULT SetDouble(const wchar_t *szSection, const wchar_t *szKey, double dValue);
    // szOut must hold K_PARAM_BUFFER (260) wide characters.
    virtual KRESULT GetString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                              wchar_t *szOut);
    // Like GetString; with a prefix, szOut receives prefix followed by the value (or the
    // default), cut to fit 260 characters. dwReserved is not used.
    virtual KRESULT GetPrefixedString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                                      wchar_t *szOut, uint32_t dwReserved, const wchar_t *szPrefix);
    virtual KRESULT SetString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szValue);
};

// Reader over an 8-bit text held elsewhere (not owned, not copied). Read-only:
// the setters of the base class stay in force. Immutable after construction.
class CParameterText : public CParameters
{
public:
    CParameterText(const char *szText, uint32_t dwLength);
    ~CParameterText() override;

    uint8_t GetBool(const wchar_t *szSection, const wchar_t *szKey, uint8_t bDefault) override;
    uint8_t GetByte(const wchar_t *szSection, const wchar_t *szKey, uint8_t byDefault) override;
    uint16_t GetWord(const wchar_t *szSection, const wchar_t *szKey, uint16_t wDefault) override;
    int32_t GetLong(const wchar_t *szSection, const wchar_t *szKey, int32_t nDefault) override;
    float GetFloat(const wchar_t *szSection, const wchar_t *szKey, float fDefault) override;
    double GetDouble(const wchar_t *szSection, const wchar_t *szKey, double dDefault) override;
    KRESULT GetString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                      wchar_t *szOut) override;
    KRESULT GetPrefixedString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                              wchar_t *szOut, uint32_t dwReserved, const wchar_t *szPrefix) override;

private:
    // Copies the value of the first matching key line into szValue (K_PARAM_BUFFER chars).
    bool FindValue(const wchar_t *szSection, const wchar_t *szKey, wchar_t *szValue) const;
    // Reads the line at *pdwCursor into szLine (K_PARAM_BUFFER chars), its end character
    // included; *pnLength gets the characters kept. False at the end of the text.
    bool ReadLine(uint32_t *pdwCursor, wchar_t *szLine, uint32_t *pnLength) const;

    const char *m_szText;
    uint32_t m_dwLength;
};
