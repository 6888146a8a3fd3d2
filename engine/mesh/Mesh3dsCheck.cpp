// A 3DS file is checked before lib3ds reads it. lib3ds 1.3 trusts its input: a failed read
// leaves its chunk nesting count raised for the rest of the process (a few dozen failures
// overflow it), a material group may name a face past the face list and is written there, a
// gradient with more than three colours overruns its table, and a key count is taken as it
// stands. So only a file whose chunk tree is whole and whose counts, names and keys fit their
// chunks reaches lib3ds; everything lib3ds then reads lies inside the file.
//
// lib3ds also files each keyframer node under its parent and moves the nodes already read that
// name it as their parent; on odd links (ids that repeat, nodes without an id, parents read
// later) that walk may never end. Only the top-level nodes matter here, and the check knows them:
// lib3ds reads a copy in which those are filed with no parent and the others are chunks it
// passes over, so it links nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/mesh/Mesh3dsCheck.h"

namespace
{
enum : uint16_t
{
    C_M3DMAGIC = 0x4D4D,
    C_MLIBMAGIC = 0x3DAA,
    C_CMAGIC = 0xC23D,
    C_MDATA = 0x3D3D,
    C_KFDATA = 0xB000,
    C_NAMED_OBJECT = 0x4000,
    C_N_TRI_OBJECT = 0x4100,
    C_POINT_ARRAY = 0x4110,
    C_POINT_FLAG_ARRAY = 0x4111,
    C_FACE_ARRAY = 0x4120,
    C_MSH_MAT_GROUP = 0x4130,
    C_TEX_VERTS = 0x4140,
    C_SMOOTH_GROUP = 0x4150,
    C_MESH_MATRIX = 0x4160,
    C_MSH_BOXMAP = 0x4190,
    C_N_DIRECT_LIGHT = 0x4600,
    C_DL_SPOTLIGHT = 0x4610,
    C_DL_SPOT_PROJECTOR = 0x4653,
    C_N_CAMERA = 0x4700,
    C_MAT_ENTRY = 0xAFFF,
    C_MAT_NAME = 0xA000,
    C_MAT_MAPNAME = 0xA300,
    C_BIT_MAP = 0x1100,
    C_V_GRADIENT = 0x1300,
    C_COLOR_F = 0x0010,
    C_LIN_COLOR_F = 0x0013,
    C_VIEWPORT_LAYOUT = 0x7001,
    C_DEFAULT_VIEW = 0x3000, // lib3ds walks its views and never leaves a chunk of length 0
    C_KFHDR = 0xB00A,
    C_NODE_FIRST = 0xB001,
    C_NODE_LAST = 0xB007,
    C_NODE_HDR = 0xB010,
    C_NODE_ID = 0xB030,
    C_INSTANCE_NAME = 0xB011,
    C_POS_TRACK = 0xB020,
    C_ROT_TRACK = 0xB021,
    C_SCL_TRACK = 0xB022,
    C_FOV_TRACK = 0xB023,
    C_ROLL_TRACK = 0xB024,
    C_COL_TRACK = 0xB025,
    C_MORPH_TRACK = 0xB026,
    C_HOT_TRACK = 0xB027,
    C_FALL_TRACK = 0xB028,
    C_HIDE_TRACK = 0xB029,
    C_PASSED_NODE = 0xB0FF, // no chunk lib3ds knows: it passes over it
};

constexpr size_t NAME_BYTES = 64;     // lib3ds's name buffers, terminator included
constexpr size_t KF_NAME_BYTES = 13;
constexpr uint32_t MAX_KEYS = 4096;   // keys go into a sorted list one by one
constexpr uint32_t MAX_NODES = 4096;  // nodes are searched and freed recursively
constexpr uint32_t MAX_GRADIENT_COLORS = 3;
constexpr uint32_t NO_FACE = 0xFFFFFFFF;
constexpr uint16_t NO_PARENT = 0xFFFF;

// Material chunks that lib3ds opens as runs of sub-chunks: colours, percentages, maps and masks.
bool IsMaterialContainer(uint16_t w)
{
    static const uint16_t s_a[] = {0xA010, 0xA020, 0xA030, 0xA040, 0xA041, 0xA050, 0xA052, 0xA053, 0xA084,
                                   0xA200, 0xA33A, 0xA210, 0xA230, 0xA204, 0xA33C, 0xA33D, 0xA220, 0xA33E,
                                   0xA340, 0xA342, 0xA344, 0xA346, 0xA348, 0xA34A, 0xA34C};
    for (uint16_t x : s_a)
        if (x == w)
            return true;
    return false;
}

class C3dsCheck
{
public:
    C3dsCheck(const uint8_t *p, size_t n) : m_p(p), m_n(n) {}

    bool File()
    {
        uint16_t id;
        size_t nEnd;
        if (!Header(0, m_n, &id, &nEnd))
            return false;
        if (id == C_MDATA)
            return MData(6, nEnd);
        if (id != C_M3DMAGIC && id != C_MLIBMAGIC && id != C_CMAGIC)
            return false;
        return Children(6, nEnd, [&](uint16_t c, size_t a, size_t e) {
            if (c == C_MDATA)
                return MData(a, e);
            if (c == C_KFDATA)
                return KfData(a, e);
            return true;
        });
    }

private:
    uint16_t W(size_t at) const { return (uint16_t)(m_p[at] | (m_p[at + 1] << 8)); }
    uint32_t D(size_t at) const
    {
        return (uint32_t)m_p[at] | ((uint32_t)m_p[at + 1] << 8) | ((uint32_t)m_p[at + 2] << 16) |
               ((uint32_t)m_p[at + 3] << 24);
    }

    // A chunk at 'at' inside [.., end): its header and its whole length fit.
    bool Header(size_t at, size_t end, uint16_t *pId, size_t *pEnd) const
    {
        if (at > end || end - at < 6)
            return false;
        const uint32_t dwSize = D(at + 2);
        if (dwSize < 6 || dwSize > end - at)
            return false;
        // lib3ds stops reading a chunk's children at an id of 0 and goes on with what follows
        // as it stands, out of step with this walk: no real file has one.
        if (W(at) == 0)
            return false;
        *pId = W(at);
        *pEnd = at + dwSize;
        return true;
    }

    // Every sub-chunk of [at, end) is whole; f(id, data start, chunk end) checks each.
    template <class F> bool Children(size_t at, size_t end, F f)
    {
        if (++m_nDepth > 16)
            return false;
        while (at < end)
        {
            uint16_t id;
            size_t nEnd;
            if (!Header(at, end, &id, &nEnd) || !f(id, at + 6, nEnd))
                return false;
            at = nEnd;
        }
        --m_nDepth;
        return true;
    }

    // Sub-chunks all whole, none looked into.
    bool Plain(size_t at, size_t end)
    {
        return Children(at, end, [](uint16_t, size_t, size_t) { return true; });
    }

    // A zero-terminated name in [at, end) of at most nBytes with its terminator; *pAfter past it.
    bool Name(size_t at, size_t end, size_t nBytes, size_t *pAfter = nullptr) const
    {
        for (size_t i = at; i < end && i - at < nBytes; ++i)
            if (m_p[i] == 0)
            {
                if (pAfter)
                    *pAfter = i + 1;
                return true;
            }
        return false;
    }

    bool MData(size_t at, size_t end)
    {
        return Children(at, end, [&](uint16_t c, size_t a, size_t e) {
            switch (c)
            {
            case C_NAMED_OBJECT:
            {
                size_t nAfter;
                return Name(a, e, NAME_BYTES, &nAfter) && NamedObject(nAfter, e);
            }
            case C_MAT_ENTRY:
                return Material(a, e);
            case C_BIT_MAP:
                return Name(a, e, NAME_BYTES);
            case C_V_GRADIENT:
            {
                uint32_t nColors = 0, nLinear = 0;
                return e - a >= 4 && Children(a + 4, e, [&](uint16_t g, size_t, size_t) {
                           nColors += g == C_COLOR_F;
                           nLinear += g == C_LIN_COLOR_F;
                           return nColors <= MAX_GRADIENT_COLORS && nLinear <= MAX_GRADIENT_COLORS;
                       });
            }
            case C_VIEWPORT_LAYOUT:
                return Viewport(a, e);
            case C_DEFAULT_VIEW:
                return Plain(a, e);
            case 0x2100: // ambient light, solid background, fog, layered fog, distance cue
            case 0x1200:
                return Plain(a, e);
            case 0x2200:
                return e - a >= 16 && Plain(a + 16, e);
            case 0x2302:
                return e - a >= 16 && Plain(a + 16, e);
            case 0x2300:
                return e - a >= 16 && Plain(a + 16, e);
            default:
                return true;
            }
        });
    }

    // The layout's seven words, then its views.
    bool Viewport(size_t at, size_t end) { return end - at >= 14 && Plain(at + 14, end); }

    bool NamedObject(size_t at, size_t end)
    {
        return Children(at, end, [&](uint16_t c, size_t a, size_t e) {
            if (c == C_N_TRI_OBJECT)
                return Mesh(a, e);
            if (c == C_N_DIRECT_LIGHT)
                return e - a >= 12 && Children(a + 12, e, [&](uint16_t l, size_t la, size_t le) {
                           if (l == C_DL_SPOTLIGHT)
                               return le - la >= 20 && Children(la + 20, le, [&](uint16_t s, size_t sa, size_t se) {
                                          return s != C_DL_SPOT_PROJECTOR || Name(sa, se, NAME_BYTES);
                                      });
                           return true;
                       });
            if (c == C_N_CAMERA)
                return e - a >= 32 && Plain(a + 32, e);
            return true;
        });
    }

    // lib3ds works out every face's normal from the last point list and the last face list.
    bool Mesh(size_t at, size_t end)
    {
        uint32_t nPoints = 0, nMaxPoint = 0;
        bool bFaces = false;
        const bool bOk = Children(at, end, [&](uint16_t c, size_t a, size_t e) {
            const size_t n = e - a;
            switch (c)
            {
            case C_POINT_ARRAY:
                nPoints = n >= 2 ? W(a) : 0;
                return n >= 2 && (size_t)W(a) * 12 <= n - 2;
            case C_POINT_FLAG_ARRAY:
                return n >= 2 && (size_t)W(a) * 2 <= n - 2;
            case C_TEX_VERTS:
                return n >= 2 && (size_t)W(a) * 8 <= n - 2;
            case C_MESH_MATRIX:
                return n >= 48;
            case C_FACE_ARRAY:
                bFaces = true;
                return Faces(a, e, &nMaxPoint);
            default:
                return true;
            }
        });
        return bOk && (!bFaces || nMaxPoint < nPoints || nMaxPoint == NO_FACE);
    }

    bool Faces(size_t at, size_t end, uint32_t *pMaxPoint)
    {
        if (end - at < 2)
            return false;
        const uint32_t nFaces = W(at);
        if ((size_t)nFaces * 8 > end - at - 2)
            return false;
        *pMaxPoint = NO_FACE;
        for (uint32_t f = 0; f < nFaces; ++f)
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t p = W(at + 2 + 8 * (size_t)f + 2 * k);
                *pMaxPoint = (*pMaxPoint == NO_FACE || p > *pMaxPoint) ? p : *pMaxPoint;
            }
        return Children(at + 2 + (size_t)nFaces * 8, end, [&](uint16_t c, size_t a, size_t e) {
            if (c == C_SMOOTH_GROUP)
                return (size_t)nFaces * 4 <= e - a;
            if (c == C_MSH_BOXMAP)
            {
                for (int i = 0; i < 6; ++i)
                    if (!Name(a, e, NAME_BYTES, &a))
                        return false;
                return true;
            }
            if (c != C_MSH_MAT_GROUP)
                return true;
            size_t p;
            if (!Name(a, e, NAME_BYTES, &p) || e - p < 2)
                return false;
            const uint32_t n = W(p);
            if ((size_t)n * 2 > e - p - 2)
                return false;
            // Each face number is written through: it must lie in the face list.
            for (uint32_t i = 0; i < n; ++i)
                if (W(p + 2 + 2 * (size_t)i) >= nFaces)
                    return false;
            return true;
        });
    }

    bool Material(size_t at, size_t end)
    {
        return Children(at, end, [&](uint16_t c, size_t a, size_t e) {
            if (c == C_MAT_NAME)
                return Name(a, e, NAME_BYTES);
            if (!IsMaterialContainer(c))
                return true;
            return Children(a, e, [&](uint16_t m, size_t ma, size_t me) {
                return m != C_MAT_MAPNAME || Name(ma, me, NAME_BYTES);
            });
        });
    }

    bool KfData(size_t at, size_t end)
    {
        return Children(at, end, [&](uint16_t c, size_t a, size_t e) {
            if (c == C_KFHDR)
                return e - a >= 2 && Name(a + 2, e, KF_NAME_BYTES);
            if (c == C_VIEWPORT_LAYOUT)
                return Viewport(a, e);
            if (c == C_DEFAULT_VIEW)
                return Plain(a, e);
            if (c < C_NODE_FIRST || c > C_NODE_LAST)
                return true;
            if (m_aNodes.size() >= MAX_NODES)
                return false;
            m_aNodes.emplace_back();
            m_aNodes.back().nTagAt = a - 6;
            return Children(a, e, [&](uint16_t k, size_t ka, size_t ke) { return NodePart(k, ka, ke); }) &&
                   !m_aNodes.back().aParentAt.empty();
        }) && NodeTreeIsATree();
    }

    // Ids must be unique, and no node may be its own ancestor. A node whose parent is in the file
    // is not a top-level node; one without an id is nobody's parent.
    bool NodeTreeIsATree()
    {
        std::map<uint16_t, size_t> mapNode;
        for (size_t i = 0; i < m_aNodes.size(); ++i)
            if (m_aNodes[i].bId && m_aNodes[i].wId != NO_PARENT && !mapNode.emplace(m_aNodes[i].wId, i).second)
                return false;
        for (SNode &n : m_aNodes)
        {
            uint16_t w = n.wParent;
            n.bChild = w != NO_PARENT && mapNode.count(w) != 0;
            for (size_t nSteps = 0; w != NO_PARENT; ++nSteps)
            {
                auto it = mapNode.find(w);
                if (it == mapNode.end())
                    break;
                if (nSteps > m_aNodes.size())
                    return false;
                w = m_aNodes[it->second].wParent;
            }
        }
        return true;
    }

    bool NodePart(uint16_t c, size_t a, size_t e)
    {
        switch (c)
        {
        case C_NODE_ID:
            if (e - a < 2)
                return false;
            m_aNodes.back().wId = W(a);
            m_aNodes.back().bId = true;
            return true;
        case C_NODE_HDR:
        {
            size_t p;
            if (!Name(a, e, NAME_BYTES, &p) || e - p < 6)
                return false;
            m_aNodes.back().wParent = W(p + 4);
            m_aNodes.back().aParentAt.push_back(p + 4);
            return true;
        }
        case C_INSTANCE_NAME:
            return Name(a, e, NAME_BYTES);
        case C_POS_TRACK:
        case C_SCL_TRACK:
        case C_COL_TRACK:
            return Track(a, e, 12);
        case C_ROT_TRACK:
            return Track(a, e, 16);
        case C_FOV_TRACK:
        case C_ROLL_TRACK:
        case C_HOT_TRACK:
        case C_FALL_TRACK:
            return Track(a, e, 4);
        case C_HIDE_TRACK:
            return Track(a, e, 0);
        case C_MORPH_TRACK:
            return Track(a, e, -1);
        default:
            return true;
        }
    }

    // Flags, two words of eight bytes, the key count, then each key: frame, tcb flags, one float
    // per tcb flag, the value (nValue bytes, or a name for -1).
    bool Track(size_t at, size_t end, int nValue)
    {
        if (end - at < 14)
            return false;
        const uint32_t nKeys = D(at + 10);
        if (nKeys > MAX_KEYS)
            return false;
        size_t p = at + 14;
        for (uint32_t k = 0; k < nKeys; ++k)
        {
            if (end - p < 6)
                return false;
            const uint16_t wFlags = W(p + 4);
            p += 6;
            for (int b = 0; b < 5; ++b)
                p += (wFlags >> b) & 1 ? 4 : 0;
            if (p > end)
                return false;
            if (nValue < 0)
            {
                if (!Name(p, end, NAME_BYTES, &p))
                    return false;
            }
            else
            {
                if (end - p < (size_t)nValue)
                    return false;
                p += (size_t)nValue;
            }
        }
        return true;
    }

public:
    // The copy lib3ds reads: every child node's chunk made one lib3ds passes over, and every
    // top-level node filed with no parent.
    void Copy(std::vector<uint8_t> *pBytes) const
    {
        pBytes->assign(m_p, m_p + m_n);
        for (const SNode &n : m_aNodes)
        {
            if (n.bChild)
            {
                (*pBytes)[n.nTagAt] = (uint8_t)C_PASSED_NODE;
                (*pBytes)[n.nTagAt + 1] = (uint8_t)(C_PASSED_NODE >> 8);
            }
            for (size_t nAt : n.aParentAt)
                (*pBytes)[nAt] = (*pBytes)[nAt + 1] = 0xFF;
        }
    }

private:
    struct SNode
    {
        uint16_t wId = 0, wParent = NO_PARENT;
        bool bId = false, bChild = false;
        size_t nTagAt = 0;               // the node chunk's id
        std::vector<size_t> aParentAt;   // its header's parent words (the last one counts)
    };

    const uint8_t *m_p;
    size_t m_n;
    int m_nDepth = 0;
    std::vector<SNode> m_aNodes;
};
} // namespace

bool Check3dsFile(const void *pData, size_t nSize, std::vector<uint8_t> *pCopy)
{
    if (!pData)
        return false;
    C3dsCheck check(static_cast<const uint8_t *>(pData), nSize);
    if (!check.File())
        return false;
    if (pCopy)
        check.Copy(pCopy);
    return true;
}
