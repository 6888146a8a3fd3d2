// The mesh readers and the 3DX writer on real files: round trips, the name rules of each source,
// OBJ's first line and quads, 3DS files made with lib3ds, and files that lie about their contents.
#include <gtest/gtest.h>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/mesh/C3DObjectRaw.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/TempDirTest.h"

namespace
{
// Releases the mesh at the end of each test, whatever it holds.
struct SRaw : C3DObjectRaw
{
    // A failed ASSERT returns from the middle of a test, and the destructor still runs then, so no
    // test has to release its meshes by hand.
    ~SRaw() { Release(); }
};

// Both helpers name the same file in the test's own directory: Path gives the wide form that the
// mesh class takes, NPath the narrow one for fopen, lib3ds and the byte helpers.
class MeshFileTest : public TempDirTest
{
protected:
    std::wstring Path(const std::string &strName) const { return Widen(m_strDir + "/" + strName); }
    std::string NPath(const std::string &strName) const { return m_strDir + "/" + strName; }
};

TEST_F(MeshFileTest, ThreeDXRoundTripKeepsGeometryAndCutsLongNames)
{
    SRaw raw;
    FillTwoPartMesh(&raw);
    // A name has 256 bytes in the file, which is 128 UTF-16 units, so 72 of these 200 characters
    // must be lost. The second name has a character beyond ASCII to show that short names survive
    // unchanged.
    const std::wstring strLong(200, L'n');
    wcscpy(raw.GetMesh()->pszTextureNames[0], strLong.c_str());
    wcscpy(raw.GetMesh()->pszTextureNames[1], L"stone\u00e9.png");
    ASSERT_EQ(raw.SaveToFile(Path("two.3dx").c_str()), K_OK);

    SRaw back;
    ASSERT_EQ(back.LoadFromFile(Path("two.3dx").c_str()), K_OK);
    const SRawMesh *a = raw.GetMesh(), *b = back.GetMesh();
    // The totals are asserted before the arrays are compared, because the memcmp lengths come from
    // a and would run past the arrays of b if it were smaller.
    ASSERT_EQ(b->dwNumSubObj, 2u);
    ASSERT_EQ(b->dwNbTotalVertex, a->dwNbTotalVertex);
    ASSERT_EQ(b->dwNbTotalIndex, a->dwNbTotalIndex);
    EXPECT_EQ(0, memcmp(a->pIndices, b->pIndices, a->dwNbTotalIndex * 4));
    // Sizes per vertex: 12 bytes for three floats, 4 for a packed colour, 8 for a texture
    // coordinate pair.
    EXPECT_EQ(0, memcmp(a->pPositions, b->pPositions, a->dwNbTotalVertex * 12));
    EXPECT_EQ(0, memcmp(a->pNormals, b->pNormals, a->dwNbTotalVertex * 12));
    EXPECT_EQ(0, memcmp(a->pColors, b->pColors, a->dwNbTotalVertex * 4));
    EXPECT_EQ(0, memcmp(a->pSpeculars, b->pSpeculars, a->dwNbTotalVertex * 4));
    EXPECT_EQ(0, memcmp(a->pTexCoords, b->pTexCoords, a->dwNbTotalVertex * 8));
    EXPECT_EQ(0, memcmp(a->pMaterials, b->pMaterials, 2 * sizeof(SMaterial)));
    for (uint32_t i = 0; i < 2; ++i)
    {
        const SSubObjectRecord &r = b->pSubObjects[i], &o = a->pSubObjects[i];
        // The id is compared with the block's position in the file, not with the id in the source
        // mesh.
        EXPECT_EQ(r.dwId, i);
        EXPECT_EQ(r.dwBaseVertex, o.dwBaseVertex);
        EXPECT_EQ(r.dwStartIndex, o.dwStartIndex);
        EXPECT_EQ(r.dwPrimitiveType, o.dwPrimitiveType);
        EXPECT_EQ(r.dwCullMode, o.dwCullMode);
        // Whatever the type, the count comes back as a third of the indices.
        EXPECT_EQ(r.dwNumPrimitives, o.dwNumIndices / 3);
    }
    EXPECT_EQ(std::wstring(b->pszTextureNames[0]), strLong.substr(0, 128));
    EXPECT_EQ(std::wstring(b->pszTextureNames[1]), L"stone\u00e9.png");

    // The 200-character name fills its 256 bytes without a terminator.
    const std::vector<uint8_t> bytes = ReadFileBytes(NPath("two.3dx"));
    // The file has a 20-byte header, then block 0, which opens with its 256-byte name.
    ASSERT_GT(bytes.size(), 20u + 256u);
    // Byte 254 of the name is the low half of its last unit, number 127; an 'n' there means that
    // no room was left for a terminator. A reader has to add its own.
    EXPECT_EQ(bytes[20 + 254], 'n');
    // The fifth header word, at byte 16, says which parts the file stores. The words before it are
    // the sub-object, vertex and index totals and the version.
    EXPECT_EQ(LE32(&bytes[16]), 0x00DF0000u);

    // An index may reach into a later block's vertices (an object drawing from one shared run is
    // saved so): block 0's last index (at 20 + 340 + 4 x 40 + 5 x 4) names vertex 6 of 7.
    const std::string strShared = Patch32(std::string(bytes.begin(), bytes.end()), 540, 6);
    SRaw shared;
    // Block 0 has vertices 0 to 3 only, but an index is checked against the whole mesh: base 0 + 6
    // = 6 is below 7, so the load succeeds.
    ASSERT_EQ(shared.LoadFromAddress(strShared.data(), (uint32_t)strShared.size(), L"s.3dx"), K_OK);
    EXPECT_EQ(shared.GetMesh()->pIndices[5], 6u);
}

// With name and material left out of the format word, a block begins straight with its four
// numbers, and the reader has to fill the absent parts with defaults.
TEST_F(MeshFileTest, Version3WithPositionsAndTexCoordsOnly)
{
    // One block: 3 vertices of position and (u, v), one triangle.
    std::string s = Header3DX(1, 3, 3, 3, 0x00110000);
    s += U32s({1, 1, 3, 3}); // cull, type, V, I
    // Each vertex takes five floats, 20 bytes. Vertex 2 is (2, 4, 6) with (0.5, 0.5), which gives
    // the 4.0 and 0.5 expected below.
    for (int v = 0; v < 3; ++v)
        s += F32s({(float)v, 2.0f * v, 3.0f * v, 0.25f * v, 0.5f});
    s += U32s({0, 1, 2});
    ASSERT_TRUE(WriteWholeFile(NPath("pt.3dx"), s));
    SRaw raw;
    ASSERT_EQ(raw.LoadFromFile(Path("pt.3dx").c_str()), K_OK);
    const SRawMesh *m = raw.GetMesh();
    EXPECT_EQ(m->pPositions[3 * 2 + 1], 4.0f);
    EXPECT_EQ(m->pTexCoords[2 * 2], 0.5f);
    for (int v = 0; v < 3; ++v)
    {
        // Colours that the file does not store come out as 0, unlike an OBJ mesh, whose vertices
        // become opaque white.
        EXPECT_EQ(m->pColors[v], 0u) << "transparent black";
        EXPECT_EQ(m->pNormals[3 * v + 1], 0.0f);
    }
    // A block without a material gets the engine's default one, byte for byte.
    EXPECT_EQ(0, memcmp(&m->pMaterials[0], &g_DefaultMaterial, sizeof(SMaterial)));
}

// Version 2 has fixed records: a block of 1136 bytes, then 72 bytes per vertex, with gaps between
// the values that are used. The test leaves those gaps at zero. The capital extension .3DX is
// tried here as well.
TEST_F(MeshFileTest, Version2BlockIsRead)
{
    std::string s = Header3DX(1, 3, 3, 2, 0x001F0000);
    std::string block(1136, '\0');
    const std::string name = Utf16("wood.tga");
    block.replace(0, name.size(), name);
    // Material groups start at byte 1024, 24 bytes apart, with the three floats used at offset 12
    // of each. Group g lands in afValue[4g] to afValue[4g + 2]: group 1 starts with 2.0 at index
    // 4, and group 2 ends with 5.0 at index 10. The fourth value of a group, such as index 3, is
    // not taken from the file.
    for (int g = 0; g < 3; ++g)
        block.replace(1024 + 24 * g + 12, 12, F32s({1.0f + g, 2.0f + g, 3.0f + g}));
    // The same four numbers as in version 3 close the block: cull mode 2, type 1, 3 vertices, 3
    // indices.
    block.replace(1120, 16, U32s({2, 1, 3, 3}));
    s += block;
    for (int v = 0; v < 3; ++v)
    {
        // Within the 72 bytes the position is at 12, the normal at 36, the two colours at 48 and
        // the texture coordinates at 64. An offset wrong by one field would read zeros and fail
        // the checks below.
        std::string vx(72, '\0');
        vx.replace(12, 12, F32s({(float)v, 1, 2}));
        vx.replace(36, 12, F32s({0, 1, 0}));
        vx.replace(48, 8, U32s({0xFF112233, 0xFF000000}));
        vx.replace(64, 8, F32s({0.5f, 0.75f}));
        s += vx;
    }
    s += U32s({0, 1, 2});
    ASSERT_TRUE(WriteWholeFile(NPath("old.3DX"), s));
    SRaw raw;
    ASSERT_EQ(raw.LoadFromFile(Path("old.3DX").c_str()), K_OK);
    const SRawMesh *m = raw.GetMesh();
    EXPECT_EQ(std::wstring(m->pszTextureNames[0]), L"wood.tga");
    EXPECT_EQ(m->pMaterials[0].afValue[4], 2.0f);
    EXPECT_EQ(m->pMaterials[0].afValue[10], 5.0f);
    EXPECT_EQ(m->pMaterials[0].afValue[3], 0.0f) << "untouched values keep their defaults";
    EXPECT_EQ(m->pPositions[3 * 2], 2.0f);
    EXPECT_EQ(m->pNormals[1], 1.0f);
    EXPECT_EQ(m->pColors[1], 0xFF112233u);
    EXPECT_EQ(m->pTexCoords[1], 0.75f);
    EXPECT_EQ(m->pSubObjects[0].dwCullMode, 2u);
}

// A file or a memory block must be named .3dx or .3DX, and the mixed .3Dx is refused; a pack entry
// is taken with any of these spellings tried here. The bytes are the same in each case, so only
// the name can decide.
TEST_F(MeshFileTest, EachSourceHasItsOwnNameRules)
{
    SRaw raw;
    FillTwoPartMesh(&raw);
    wcscpy(raw.GetMesh()->pszTextureNames[0], L"a.tga");
    ASSERT_EQ(raw.SaveToFile(Path("m.3dx").c_str()), K_OK);
    const std::vector<uint8_t> bytes = ReadFileBytes(NPath("m.3dx"));
    ASSERT_TRUE(WriteWholeFile(NPath("m.3Dx"), bytes));

    SRaw fromFile, fromMemory, fromPack;
    EXPECT_EQ(fromFile.LoadFromFile(Path("m.3Dx").c_str()), K_FAIL);
    EXPECT_EQ(fromMemory.LoadFromAddress(bytes.data(), (uint32_t)bytes.size(), L"m.3Dx"), K_FAIL);

    // A pack entry whose data follows some other bytes in the stream.
    std::string strPack = "xxxx" + std::string(bytes.begin(), bytes.end()) + "trailing";
    ASSERT_TRUE(WriteWholeFile(NPath("p.pak"), strPack));
    FILE *f = fopen(NPath("p.pak").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The loader reads from where the stream stands, so the caller must first seek to the entry's
    // data, here past the four bytes "xxxx".
    fseek(f, 4, SEEK_SET);
    // The entry's size has to end the reading: the stream goes on with "trailing", which is not
    // part of the mesh.
    SPackEntry entry{(uint32_t)bytes.size(), f, {}};
    wcscpy(entry.szName, L"models/m.3Dx");
    EXPECT_EQ(fromPack.LoadFromPacker(&entry), K_OK);
    // The stream still belongs to the caller after the load and is closed here.
    fclose(f);
    // The load above is only an EXPECT, so the test would go on after a failure and use a null
    // mesh without this check.
    ASSERT_NE(fromPack.GetMesh(), nullptr);
    EXPECT_EQ(std::wstring(fromPack.GetMesh()->pszTextureNames[0]), L"a.tga");

    // Memory keeps the geometry but not the texture names.
    ASSERT_EQ(fromMemory.LoadFromAddress(bytes.data(), (uint32_t)bytes.size(), L"m.3DX"), K_OK);
    EXPECT_EQ(fromMemory.GetMesh()->pszTextureNames[0][0], 0);
    EXPECT_EQ(fromMemory.GetMesh()->dwNbTotalVertex, raw.GetMesh()->dwNbTotalVertex);
}

// pfnMake takes the bytes of a good file and returns a spoiled copy. It is a plain function
// pointer, so the lambdas in the table must not capture anything.
struct SBadFile
{
    const char *szName;
    std::string (*pfnMake)(const std::string &good);
};

// Mutations of a good two-block file (see FillTwoPartMesh: blocks of 4 and 3 vertices, 6 and 3
// indices; header 20 bytes, then block 0 at 20).
const SBadFile g_aBad3DX[] = {
    {"short header", [](const std::string &g) { return g.substr(0, 19); }},
    {"version 4", [](const std::string &g) { return Patch32(g, 12, 4); }},
    {"version 2 without all vertex parts", [](const std::string &g) { return Patch32(Patch32(g, 12, 2), 16, 0x000F0000); }},
    {"no sub-object", [](const std::string &g) { return Patch32(g, 0, 0); }},
    {"truncated indices", [](const std::string &g) { return g.substr(0, g.size() - 2); }},
    {"header claims far more vertices than the file holds", [](const std::string &g) { return Patch32(g, 4, 0x7FFFFFFF); }},
    {"header claims far more indices", [](const std::string &g) { return Patch32(g, 8, 0xFFFFFFFF); }},
    {"header claims sub-objects the file cannot hold", [](const std::string &g) { return Patch32(g, 0, 100000); }},
    {"block passes the vertex total", [](const std::string &g) { return Patch32(g, 20 + 256 + 8, 8); }},
    {"block passes the index total", [](const std::string &g) { return Patch32(g, 20 + 256 + 12, 10); }},
    {"index names a vertex past the mesh", [](const std::string &g) { return Patch32(g, g.size() - 4, 3); }},
};

class Bad3DXTest : public MeshFileTest, public ::testing::WithParamInterface<SBadFile>
{
};

// The totals are 7 vertices and 9 indices, so a block 0 that claims 8 vertices or 10 indices
// passes them alone. The last row sets an index of block 1 to 3: with the base vertex 4 that is
// vertex 7, one past the last. The offsets in the table hold only as long as the writer keeps its
// layout, because the good file is made anew by SaveToFile.
TEST_P(Bad3DXTest, FailsFromEverySource)
{
    SRaw raw;
    FillTwoPartMesh(&raw);
    ASSERT_EQ(raw.SaveToFile(Path("good.3dx").c_str()), K_OK);
    const std::vector<uint8_t> good = ReadFileBytes(NPath("good.3dx"));
    // The copy is made from a range, since the file is full of zero bytes.
    const std::string bad = GetParam().pfnMake(std::string(good.begin(), good.end()));
    ASSERT_TRUE(WriteWholeFile(NPath("bad.3dx"), bad));

    SRaw fromFile, fromMemory, fromPack;
    EXPECT_EQ(fromFile.LoadFromFile(Path("bad.3dx").c_str()), K_FAIL);
    EXPECT_EQ(fromMemory.LoadFromAddress(bad.data(), (uint32_t)bad.size(), L"bad.3dx"), K_FAIL);
    FILE *f = fopen(NPath("bad.3dx").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The entry's size is that of the spoiled data, so for the truncated rows the entry and the
    // stream end at the same place.
    SPackEntry entry{(uint32_t)bad.size(), f, {}};
    wcscpy(entry.szName, L"bad.3dx");
    EXPECT_EQ(fromPack.LoadFromPacker(&entry), K_FAIL);
    fclose(f);
}

// gtest accepts only letters, digits and underscores in these names and refuses duplicates, so the
// row names go through TestName and two rows must not end up alike.
INSTANTIATE_TEST_SUITE_P(Files, Bad3DXTest, ::testing::ValuesIn(g_aBad3DX),
                         [](const auto &info) { return TestName(info.param.szName); });

// The writer goes by the extension and knows 3DX only, though 3DS and OBJ can be read. It does not
// create a missing directory either.
TEST_F(MeshFileTest, SaveRefusesOtherFormatsAndUnwritablePaths)
{
    SRaw raw;
    FillTwoPartMesh(&raw);
    EXPECT_EQ(raw.SaveToFile(Path("m.3ds").c_str()), K_FAIL);
    EXPECT_EQ(raw.SaveToFile(Path("m.obj").c_str()), K_FAIL);
    EXPECT_EQ(raw.SaveToFile(Path("missing/m.3dx").c_str()), K_FAIL);
}

// ---------------------------------------------------------------------------------------------
// OBJ

const char *const OBJ_HEADER = "# WaveFront *.obj file (generated by Cinema4D)";

// Numbers in a face count through the whole file from 1, not per group, so the second group's
// points are 5 to 7. The final face has the three-part form with a normal; it adds nothing, as the
// expected total of 6 + 3 = 9 indices shows. The header is a parameter so that the bad files can
// change the first line alone.
std::string QuadObj(const char *szHeader = OBJ_HEADER)
{
    return std::string(szHeader) +
           "\r\nmtllib x.mtl\r\ng quad\r\nv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\n"
           "vt 0 0 0\r\nvt 1 0 0\r\nvt 1 1 0\r\nvt 0 1 0\r\nvn 0 0 1\r\nusemtl first.tga\r\nusemtl brick.tga\r\n"
           "f 1/1 2/2 3/3 4/4\r\ng _ second\r\nv 5 5 5\r\nv 6 5 5\r\nv 6 6 5\r\nvt 0 0.25 0\r\nf 5/5 6/5 7/5\r\n"
           "f 1/1/1 2/2/2 3/3/3\r\n";
}

// The same text must give the same mesh in 8-bit and in UTF-16 form; the two names also try the
// extension in both cases.
TEST_F(MeshFileTest, ObjQuadSplitGroupsAndTextures)
{
    for (bool bWide : {true, false})
    {
        SCOPED_TRACE(bWide ? "UTF-16" : "8-bit");
        const std::string strName = bWide ? "q16.obj" : "q8.OBJ";
        ASSERT_TRUE(WriteWholeFile(NPath(strName), bWide ? Utf16(QuadObj()) : QuadObj()));
        SRaw raw;
        ASSERT_EQ(raw.LoadFromFile(Path(strName).c_str()), K_OK);
        const SRawMesh *m = raw.GetMesh();
        ASSERT_EQ(m->dwNumSubObj, 2u);
        ASSERT_EQ(m->dwNbTotalVertex, 7u);
        ASSERT_EQ(m->dwNbTotalIndex, 9u);
        // Corners 1 to 4 become 0 to 3, and the quad is cut along the diagonal from its first to
        // its third corner.
        const uint32_t aQuad[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_EQ(0, memcmp(m->pIndices, aQuad, sizeof(aQuad))) << "corners 1, 2, 3, 1, 3, 4";
        // The second group counts its indices from its own first position.
        EXPECT_EQ(m->pIndices[6], 0u);
        // The file's point 7 becomes 7 - 5 = 2, as the group's first point is number 5. The base
        // vertex 4 in the record leads back to vertex 6 of the mesh.
        EXPECT_EQ(m->pIndices[8], 2u);
        EXPECT_EQ(std::wstring(m->pszTextureNames[0]), L"brick.tga") << "the last usemtl wins";
        EXPECT_EQ(m->pszTextureNames[1][0], 0);
        EXPECT_EQ(m->pPositions[3 * 2 + 1], 1.0f);
        // Vertex 2 has v = 1 in the file and so 0 here; vertex 4, the first of the second group,
        // has 0.25 and so 0.75.
        EXPECT_EQ(m->pTexCoords[2 * 2 + 1], 0.0f) << "v is stored as 1 - v";
        EXPECT_EQ(m->pTexCoords[2 * 4 + 1], 0.75f);
        // The text carries no colours, so the reader sets opaque white for the diffuse and opaque
        // black for the specular colour.
        EXPECT_EQ(m->pColors[0], 0xFFFFFFFFu);
        EXPECT_EQ(m->pSpeculars[0], 0xFF000000u);
        const SSubObjectRecord &r = m->pSubObjects[1];
        EXPECT_EQ(r.dwBaseVertex, 4u);
        EXPECT_EQ(r.dwNumVertices, 3u);
        EXPECT_EQ(r.dwStartIndex, 6u);
        EXPECT_EQ(r.dwNumIndices, 3u);
        EXPECT_EQ(r.dwNumPrimitives, 1u);
        EXPECT_EQ(r.dwPrimitiveType, 1u);
        EXPECT_EQ(r.dwCullMode, 0u);
    }
}

// strText is what the file should say in 8-bit form; bWide asks the test to convert it to UTF-16
// while writing.
struct SBadObj
{
    const char *szName;
    std::string strText;
    bool bWide;
};

// The first four rows show that the first line must match exactly, from the very first byte on.
// The row with the UTF-16 mark has bWide off because its text is converted already, and a second
// conversion would spoil the mark. In the last row group b starts at point 2, so a face that names
// point 1 reaches back into group a and cannot be counted from the group's own start.
const SBadObj g_aBadObj[] = {
    {"trailing spaces on the first line", QuadObj("# WaveFront *.obj file (generated by Cinema4D)  "), true},
    {"UTF-16 byte-order mark", "\xFF\xFE" + Utf16(QuadObj()), false},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + QuadObj(), false},
    {"another exporter", QuadObj("# Blender v2.79 OBJ File"), false},
    {"empty file", "", false},
    {"no group", std::string(OBJ_HEADER) + "\nv 0 0 0\nvt 0 0 0\nf 1/1 1/1 1/1\n", false},
    {"position past the file's", std::string(OBJ_HEADER) + "\ng a\nv 0 0 0\nvt 0 0 0\nf 1/1 2/1 1/1\n", false},
    {"coordinate zero", std::string(OBJ_HEADER) + "\ng a\nv 0 0 0\nvt 0 0 0\nf 1/0 1/1 1/1\n", false},
    {"face uses an earlier group's position",
     std::string(OBJ_HEADER) + "\ng a\nv 0 0 0\nvt 0 0 0\ng b\nv 1 1 1\nf 1/1 2/1 2/1\n", false},
};

class BadObjTest : public MeshFileTest, public ::testing::WithParamInterface<SBadObj>
{
};

TEST_P(BadObjTest, IsRejected)
{
    const SBadObj &c = GetParam();
    ASSERT_TRUE(WriteWholeFile(NPath("bad.obj"), c.bWide ? Utf16(c.strText) : c.strText));
    SRaw raw;
    // One face that breaks a rule fails the load as a whole; it is not skipped while the rest is
    // kept.
    EXPECT_EQ(raw.LoadFromFile(Path("bad.obj").c_str()), K_FAIL);
}

INSTANTIATE_TEST_SUITE_P(Files, BadObjTest, ::testing::ValuesIn(g_aBadObj),
                         [](const auto &info) { return TestName(info.param.szName); });

// ---------------------------------------------------------------------------------------------
// 3DS, made with lib3ds

TEST_F(MeshFileTest, ThreeDSBucketsByMaterialAndDropsFacesWithout)
{
    // Object nodes are optional here: the expected mesh is the same whether the file lists them or
    // not.
    for (bool bNodes : {true, false})
    {
        SCOPED_TRACE(bNodes ? "with object nodes" : "without a node list");
        const std::string strPath = NPath(bNodes ? "nodes.3ds" : "plain.3DS");
        ASSERT_TRUE(Write3dsFixture(strPath, bNodes));
        SRaw raw;
        ASSERT_EQ(raw.LoadFromFile(Widen(strPath).c_str()), K_OK);
        const SRawMesh *m = raw.GetMesh();
        // Sub-objects follow the materials, not the meshes of the file.
        ASSERT_EQ(m->dwNumSubObj, 2u);
        // Material "red": the two faces of mesh "a" sharing an edge, 4 points; "blue": one face
        // of mesh "b"; mesh "a"'s face without material is dropped.
        EXPECT_EQ(m->dwNbTotalVertex, 7u);
        EXPECT_EQ(m->dwNbTotalIndex, 9u);
        const SSubObjectRecord &r0 = m->pSubObjects[0], &r1 = m->pSubObjects[1];
        // Two triangles have six corners, but the two points on their common edge are stored once,
        // which leaves 4 vertices for 6 indices.
        EXPECT_EQ(r0.dwNumVertices, 4u);
        EXPECT_EQ(r0.dwNumIndices, 6u);
        EXPECT_EQ(r1.dwBaseVertex, 4u);
        EXPECT_EQ(r1.dwStartIndex, 6u);
        EXPECT_EQ(r1.dwNumPrimitives, 1u);
        // Faces (0, 1, 2) and (0, 2, 3), their winding turned with the exchange of y and z.
        const uint32_t aRed[6] = {0, 2, 1, 0, 3, 2};
        // Exchanging y and z mirrors the mesh, so the last two corners of each face change places
        // to keep its front side: (0, 1, 2) becomes (0, 2, 1).
        EXPECT_EQ(0, memcmp(m->pIndices, aRed, sizeof(aRed)));
        EXPECT_EQ(std::vector<float>(m->pPositions + 6, m->pPositions + 9), (std::vector<float>{1, 0, 1}))
            << "point (1, 1, 0) of the file";
        // The material's colour is written into its vertices with alpha in the top byte, then red,
        // green and blue. Vertex 4 is the first one of "blue".
        EXPECT_EQ(m->pColors[0], 0xFFFF0000u);
        EXPECT_EQ(m->pColors[4], 0xFF0000FFu);
        EXPECT_EQ(std::wstring(m->pszTextureNames[0]), L"RED.TGA");
        EXPECT_EQ(m->pszTextureNames[1][0], 0);
        EXPECT_EQ(m->pPositions[3 * 4], 10.0f) << "mesh b's first point, its matrix not applied";
        // As with OBJ, v is turned over: 0.25 in the file is 0.75 in the mesh.
        EXPECT_EQ(m->pTexCoords[2 * 1 + 1], 1.0f - 0.25f);
    }
}

TEST_F(MeshFileTest, ThreeDSFaceNamingAMissingPointFails)
{
    Lib3dsFile *f = lib3ds_file_new();
    Lib3dsMaterial *mat = lib3ds_material_new();
    strcpy(mat->name, "m");
    lib3ds_file_insert_material(f, mat);
    Lib3dsMesh *mesh = lib3ds_mesh_new("a");
    lib3ds_mesh_new_point_list(mesh, 3);
    lib3ds_mesh_new_face_list(mesh, 1);
    strcpy(mesh->faceL[0].material, "m");
    mesh->faceL[0].points[0] = 0, mesh->faceL[0].points[1] = 1, mesh->faceL[0].points[2] = 7;
    lib3ds_file_insert_mesh(f, mesh);
    ASSERT_TRUE(lib3ds_file_save(f, NPath("bad.3ds").c_str()));
    lib3ds_file_free(f);
    SRaw raw;
    EXPECT_EQ(raw.LoadFromFile(Path("bad.3ds").c_str()), K_FAIL);
    EXPECT_EQ(raw.LoadFromFile(Path("missing.3ds").c_str()), K_FAIL);
    EXPECT_EQ(raw.LoadFromFile(Path("mesh.ply").c_str()), K_FAIL);
}
TEST_F(MeshFileTest, ThreeDSFilesThatLib3dsWouldMishandleAreRefused)
{
    ASSERT_TRUE(Write3dsFixture(NPath("good.3ds"), true));
    const std::vector<uint8_t> good = ReadFileBytes(NPath("good.3ds"));
    // Every cut of the file fails, and many failures in one process do no harm: lib3ds never sees
    // a broken chunk tree (each failure it met would raise its nesting count for good).
    size_t nLoaded = 0;
    for (size_t n = 0; n < good.size(); n += 7)
    {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        SRaw raw;
        nLoaded += !KFailed(raw.Read3DSMemory(cut.data(), cut.size()));
        ASSERT_TRUE(WriteWholeFile(NPath("cut.3ds"), cut));
        nLoaded += !KFailed(raw.LoadFromFile(Path("cut.3ds").c_str()));
    }
    EXPECT_EQ(nLoaded, 0u);
    SRaw raw;
    EXPECT_EQ(raw.Read3DSMemory(good.data(), good.size()), K_OK);

    // A node that is its own parent (lib3ds would recurse without end).
    Lib3dsFile *f = lib3ds_file_new();
    Lib3dsNode *n = lib3ds_node_new_object();
    strcpy(n->name, "loop");
    n->node_id = 5;
    n->parent_id = LIB3DS_NO_PARENT;
    lib3ds_file_insert_node(f, n);
    n->parent_id = 5;
    ASSERT_TRUE(lib3ds_file_save(f, NPath("loop.3ds").c_str()));
    lib3ds_file_free(f);
    EXPECT_EQ(raw.LoadFromFile(Path("loop.3ds").c_str()), K_FAIL);

    // A default view whose view chunk has length 0 (lib3ds would read it for ever).
    const uint8_t aView[] = {0x3d, 0x3d, 0x26, 0, 0, 0, 0x00, 0x30, 0x20, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0x41,
                             0x06, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x06, 0, 0, 0, 0, 0x41, 0x06, 0, 0, 0};
    EXPECT_EQ(raw.Read3DSMemory(aView, sizeof(aView)), K_FAIL);
    // The same default view in the keyframer data.
    std::vector<uint8_t> keyf = {0x3d, 0xc2, 0x2c, 0, 0, 0, 0x00, 0xb0, 0x26, 0, 0, 0};
    keyf.insert(keyf.end(), aView + 6, aView + sizeof(aView));
    EXPECT_EQ(raw.Read3DSMemory(keyf.data(), keyf.size()), K_FAIL);
    // A chunk of id 0 inside a node, where lib3ds stops reading the node (and then files it as
    // its own parent, recursing without end).
    const uint8_t aNode[] = {0x3d, 0xc2, 0x2c, 0, 0, 0, 0x00, 0xb0, 0x20, 0, 0, 0, 0x00, 0xac, 0x06,
                             0,    0,    0,    0x02, 0xb0, 0x14, 0, 0, 0, 0, 0, 0x06, 0, 0, 0, 0x30,
                             0xb0, 0x08, 0,    0,    0,    0x00, 0xb0, 0x2c, 0x01, 0x06, 0, 0, 0};
    EXPECT_EQ(raw.Read3DSMemory(aNode, sizeof(aNode)), K_FAIL);

    // Node links on which lib3ds recursed until the stack ran out (five bytes of the fixture, as
    // the fuzzer found them): the first object node made a chunk lib3ds does not know, the
    // second given the id 16641, the third stripped of its id chunk and given the parent 1. The
    // nodes are never linked: the file reads as its top-level nodes "a" and "b" say.
    auto Chunks = [&](size_t at, size_t end) {
        std::vector<size_t> a;
        for (; at + 6 <= end; at += LE32(&good[at + 2]))
            a.push_back(at);
        return a;
    };
    std::vector<uint8_t> links = good;
    std::vector<size_t> aNodes;
    for (size_t c : Chunks(6, good.size()))
        if (good[c] == 0x00 && good[c + 1] == 0xB0)
            for (size_t n : Chunks(c + 6, c + LE32(&good[c + 2])))
                if (good[n] == 0x02 && good[n + 1] == 0xB0)
                    aNodes.push_back(n);
    ASSERT_EQ(aNodes.size(), 3u);
    links[aNodes[0]] = 0x0F;
    for (size_t n : {aNodes[1], aNodes[2]})
    {
        const std::vector<size_t> aParts = Chunks(n + 6, n + LE32(&good[n + 2]));
        ASSERT_EQ(good[aParts[0]], 0x30) << "the node's id chunk first";
        ASSERT_EQ(good[aParts[1]], 0x10) << "then its header";
        const size_t nParent = aParts[1] + LE32(&good[aParts[1] + 2]) - 2;
        if (n == aNodes[1])
            links[aParts[0] + 6] = 0x01, links[aParts[0] + 7] = 0x41;
        else
            links[aParts[0]] = 0x31, links[nParent] = 0x01, links[nParent + 1] = 0x00;
    }
    ASSERT_EQ(raw.Read3DSMemory(links.data(), links.size()), K_OK);
    EXPECT_EQ(raw.GetMesh()->dwNbTotalVertex, 7u);
    EXPECT_EQ(raw.GetMesh()->dwNbTotalIndex, 9u);
}
} // namespace
