// The key names of input scripts and the virtual keys they stand for.
#include "platform/PlatformInternal.h"

namespace
{
// One name a script may write, with the key it presses and the character that key types; chTyped
// stays 0 for a key that types no character.
struct SKeyName
{
    const char *szName;
    uint32_t dwKey;
    wchar_t chTyped;
};

// Two names may share one key, as return and enter do. Letters and digits have no row here,
// because PlatformKeyFromName works them out from their character codes.
const SKeyName g_aKeys[] = {
    {"return", VK_RETURN, 0}, {"enter", VK_RETURN, 0}, {"escape", VK_ESCAPE, 0}, {"space", VK_SPACE, L' '},
    {"tab", VK_TAB, 0},       {"backspace", VK_BACK, 0}, {"left", VK_LEFT, 0},   {"right", VK_RIGHT, 0},
    {"up", VK_UP, 0},         {"down", VK_DOWN, 0},     {"f11", VK_F11, 0},
};
} // namespace

const char *PlatformKeyNames() { return "return, escape, space, tab, backspace, left, right, up, down, f11, a-z, 0-9"; }

// Strips the prefixes, then tries a single letter or digit, then the table. On failure
// *pVirtualKey and *pChar keep their old values, but the flags are already written. With a null
// pControl the ctrl+ prefix is not stripped, so "ctrl+s" is refused.
bool PlatformKeyFromName(const std::string &strName, uint32_t *pVirtualKey, wchar_t *pChar, bool *pShift,
                         bool *pControl)
{
    // ctrl+ and shift+ in front, in either order: the keys held with it.
    std::string strKey = strName;
    bool bShift = false, bControl = false;
    for (bool bMore = true; bMore;)
    {
        bMore = false;
        // Each prefix counts once: "shift+shift+a" leaves "shift+a", which matches no name.
        if (!bShift && strKey.compare(0, 6, "shift+") == 0)
            bShift = bMore = true;
        else if (pControl && !bControl && strKey.compare(0, 5, "ctrl+") == 0)
            bControl = bMore = true;
        if (bMore)
            strKey = strKey.substr(strKey.find('+') + 1);
    }
    *pShift = bShift;
    if (pControl)
        *pControl = bControl;
    if (strKey.size() == 1 && ((strKey[0] >= 'a' && strKey[0] <= 'z') || (strKey[0] >= '0' && strKey[0] <= '9')))
    {
        const char c = strKey[0];
        // A letter's virtual key is its capital's code with or without shift; only the typed
        // character follows shift.
        const bool bLetter = c >= 'a' && c <= 'z';
        *pVirtualKey = bLetter ? (uint32_t)(c - 'a' + 'A') : (uint32_t)c;
        *pChar = bLetter && bShift ? (wchar_t)(c - 'a' + 'A') : (wchar_t)c;
        return true;
    }
    for (const SKeyName &k : g_aKeys)
        if (strKey == k.szName)
        {
            *pVirtualKey = k.dwKey;
            *pChar = k.chTyped;
            return true;
        }
    return false;
}
