// Objects built from mesh files end to end on Mesa: the stage-0 textures that the mesh names come
// from a folder, the pack or memory, failures are logged and noted, and an object saves back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gles/C3DObject.h"
#include "engine/gles/C3DTexture.h"
#include "engine/gles/C3DTextureGLES.h"
#include "engine/mesh/C3DObjectRaw.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/HeadlessTest.h"
#include "tests/support/TempFiles.h"

namespace
{
const auto *g_pHeadless = AddHeadlessEnvironment(64, 64);

// A 2 x 2 24-bit TGA of one colour.
std::string SolidTga(uint8_t r, uint8_t g, uint8_t b)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = 2, s[14] = 2, s[16] = 24;
    for (int i = 0; i < 4; ++i)
        s += std::string{(char)b, (char)g, (char)r};
    return s;
}

std::string g_strTga;
KRESULT AddressLookup(const wchar_t *szName, SAddressEntry *pEntry)
{
    if (wcscmp(szName, L"red.tga") != 0)
        return K_FAIL;
    pEntry->pData = g_strTga.data();
    pEntry->dwSize = (uint32_t)g_strTga.size();
    return K_OK;
}

std::string g_strPackFile;
KRESULT PackLookup(const wchar_t *szName, SPackEntry *pEntry)
{
    if (wcscmp(szName, L"red.tga") != 0)
        return K_FAIL;
    // The pack here holds the picture behind eight bytes of header.
    fseek(pEntry->pStream, 8, SEEK_SET);
    pEntry->dwSize = (uint32_t)g_strTga.size();
    wcscpy(pEntry->szName, szName);
    return K_OK;
}

class MeshObjectTest : public ::testing::Test, public SHeadlessEngine
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.Made());
        ASSERT_TRUE(Prepare(64, 64, "kalto_mesh"));
        // Depth writes on from the start, so that the first frame's clear reaches the depth buffer.
        ctx->m_bDepthWrite = ctx->m_bDepthWriteCfg = 1;
        ASSERT_TRUE(LoadEngine());
        g_strTga = SolidTga(255, 0, 0);
        ASSERT_TRUE(WriteWholeFile(m_dir.Path("red.tga"), g_strTga));
        // Sub-object 0 names red.tga, sub-object 1 a texture that exists nowhere.
        C3DObjectRaw raw(ctx.get());
        FillTwoPartMesh(&raw);
        wcscpy(raw.GetMesh()->pszTextureNames[0], L"red.tga");
        wcscpy(raw.GetMesh()->pszTextureNames[1], L"gone.tga");
        m_strMesh = m_dir.Path("m.3dx");
        ASSERT_EQ(raw.SaveToFile(Widen(m_strMesh).c_str()), K_OK);
        raw.Release();
        const std::vector<uint8_t> bytes = ReadFileBytes(m_strMesh);
        m_mesh.assign(bytes.begin(), bytes.end());
    }
    void TearDown() override { UnloadEngine(); }

    // The object must have stage 0 of sub-object 0 from red.tga and none on sub-object 1, and the
    // missing texture must be logged and noted.
    void ExpectTextures(C3DObject *p, const wchar_t *szMessage)
    {
        ASSERT_NE(p, nullptr);
        C3DTexture *t = p->GetOneTexture(0, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->m_szName, L"red.tga");
        // A picture of the pack is decoded when first drawn.
        EXPECT_EQ(K_OK, static_cast<C3DTextureGLES *>(t)->LoadPending());
        EXPECT_EQ(t->m_wWidth, 2);
        EXPECT_EQ(p->GetOneTexture(1, 0), nullptr);
        EXPECT_EQ(ctx->m_dwErrorCode, 10u);
        EXPECT_NE(wcsstr(ctx->m_szErrorText, L"gone.tga"), nullptr);
        EXPECT_NE(ReadLog().find(PlatformToUtf8Test(szMessage)), std::string::npos) << ReadLog();
    }
    static std::string PlatformToUtf8Test(const wchar_t *sz) { return std::string(sz, sz + wcslen(sz)); }

    CTempDir m_dir{"kalto-meshobj-"};
    std::string m_strMesh;
    std::string m_mesh;
};

TEST_F(MeshObjectTest, TexturesFromAFolder)
{
    C3DObject *p = engine.CreateObject(OBJECT_MESH, 0);
    const std::wstring strFolder = Widen(m_dir.Path(""));
    EXPECT_EQ(p->LoadFromFile(Widen(m_strMesh).c_str(), strFolder.c_str()), K_FAIL) << "one texture is missing";
    ExpectTextures(p, L"LoadOneTextureFromFile failed!");
    // The geometry stays: the records as the file has them.
    EXPECT_EQ(p->m_dwNumVertices, 7u);
    EXPECT_EQ(p->GetOnePrimitiveType(0), (uint32_t)PRIMITIVE_TRIANGLE_STRIP);
    EXPECT_EQ(p->GetOneCullMode(1), (uint32_t)CULL_CCW);
    EXPECT_EQ(p->m_pMaterials[1].afValue[16], 116.0f);
    engine.DeleteObject(p);
}

TEST_F(MeshObjectTest, TexturesFromMemoryAndFromThePack)
{
    // From memory the names are not read, so the object is built without textures.
    ctx->m_pfnAddressLookup = AddressLookup;
    C3DObject *pMem = engine.CreateObject(OBJECT_MESH, 0);
    EXPECT_EQ(pMem->LoadFromAddress(m_mesh.data(), (uint32_t)m_mesh.size(), L"m.3dx"), K_OK);
    EXPECT_EQ(pMem->GetOneTexture(0, 0), nullptr);
    engine.DeleteObject(pMem);

    // The explicit sources take the address look-up first.
    C3DObject *pAddr = engine.CreateObject(OBJECT_MESH, 0);
    EXPECT_EQ(pAddr->LoadFromFile(Widen(m_strMesh).c_str(), nullptr, AddressLookup, PackLookup), K_FAIL);
    ExpectTextures(pAddr, L"MakeOneTextureFromAddress failed!");
    engine.DeleteObject(pAddr);

    // The pack: the mesh and its texture are both entries of the pack stream.
    const std::string strPack = m_dir.Path("p.pak");
    ASSERT_TRUE(WriteWholeFile(strPack, "HEADER..") );
    FILE *f = fopen(strPack.c_str(), "ab");
    fwrite(g_strTga.data(), 1, g_strTga.size(), f);
    fwrite(m_mesh.data(), 1, m_mesh.size(), f);
    fclose(f);
    ctx->m_PackEntry.pStream = fopen(strPack.c_str(), "rb");
    ctx->m_pfnPackLookup = PackLookup;
    SPackEntry entry{(uint32_t)m_mesh.size(), ctx->m_PackEntry.pStream, {}};
    wcscpy(entry.szName, L"m.3dx");
    fseek(entry.pStream, (long)(8 + g_strTga.size()), SEEK_SET);
    C3DObject *pPack = engine.CreateObject(OBJECT_MESH, RENDER_CULL_NONE);
    EXPECT_EQ(pPack->LoadFromPacker(&entry), K_FAIL);
    ExpectTextures(pPack, L"LoadOneTextureFromPacker failed!");
    EXPECT_EQ(pPack->GetOneCullMode(0), (uint32_t)CULL_NONE) << "render flag 0x40 wins over the file";

    // Saving writes the texture's recorded name back.
    const std::wstring strOut = Widen(m_dir.Path("back.3dx"));
    ASSERT_EQ(pPack->SaveToFile(strOut.c_str()), K_OK);
    C3DObjectRaw back;
    ASSERT_EQ(back.LoadFromFile(strOut.c_str()), K_OK);
    EXPECT_STREQ(back.GetMesh()->pszTextureNames[0], L"red.tga");
    EXPECT_EQ(back.GetMesh()->pszTextureNames[1][0], 0);
    EXPECT_EQ(back.GetMesh()->pSubObjects[0].dwCullMode, 0u);
    back.Release();
    engine.DeleteObject(pPack);
    fclose(ctx->m_PackEntry.pStream);
    ctx->m_PackEntry.pStream = nullptr;
}

TEST_F(MeshObjectTest, ObjectDrawsItsMeshTextured)
{
    // A textured quad (two triangles) in front of the camera, from an OBJ file.
    const std::string strObj = std::string("# WaveFront *.obj file (generated by Cinema4D)\ng q\n") +
                               "v -1 -1 5\nv 1 -1 5\nv 1 1 5\nv -1 1 5\nvt 0 0 0\nvt 1 0 0\nvt 1 1 0\nvt 0 1 0\n"
                               "usemtl red.tga\nf 1/1 2/2 3/3 4/4\n";
    ASSERT_TRUE(WriteWholeFile(m_dir.Path("q.obj"), strObj));
    C3DObject *p = engine.CreateObject(OBJECT_MESH, RENDER_APPLY_STATES | RENDER_TEXTURE_STAGE0 | RENDER_CULL_NONE);
    ASSERT_EQ(p->LoadFromFile(Widen(m_dir.Path("q.obj")).c_str(), Widen(m_dir.Path("")).c_str()), K_OK);
    ctx->m_dwClearColor = 0xFF000000;
    ASSERT_EQ(engine.BeginScene(), K_OK);
    p->Draw(-1);
    EXPECT_TRUE(SameRGB(PixelARGB(32, 32), 0xFFFF0000)) << "the texture's red at the centre";
    EXPECT_TRUE(SameRGB(PixelARGB(1, 1), 0xFF000000));
    engine.EndScene();
    engine.DeleteObject(p);
}
// A picture of the letter F, red on white, 32 x 32 (rows top first as in the PNG file).
std::vector<uint8_t> LetterF()
{
    std::vector<uint8_t> rgb(32 * 32 * 3, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool bInk = (x >= 4 && x < 10 && y >= 4 && y < 28) || (y >= 4 && y < 10 && x >= 4 && x < 28) ||
                              (y >= 14 && y < 19 && x >= 4 && x < 22);
            if (bInk)
                rgb[3 * (y * 32 + x) + 1] = rgb[3 * (y * 32 + x) + 2] = 0;
        }
    return rgb;
}

// Models from outside show their picture as their author saw it, v = 0 at the picture's bottom:
// the letter F reads upright on the front face of a 3DS cube (right-handed, z up: the engine sees
// it from the front), on an OBJ quad in its place and on the cube saved as 3DX and read back (the
// bar on top, the stem on the left).
TEST_F(MeshObjectTest, OutsidePicturesReadUpright)
{
    ASSERT_TRUE(WritePngRGB(m_dir.Path("f.png"), 32, 32, LetterF()));
    ASSERT_TRUE(Write3dsCube(m_dir.Path("cube.3ds"), "f.png"));
    ASSERT_TRUE(WriteWholeFile(m_dir.Path("quad.obj"),
                               std::string("# WaveFront *.obj file (generated by Cinema4D)\ng q\n") +
                                   "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                   "vt 0 0 0\nvt 1 0 0\nvt 1 1 0\nvt 0 1 0\nusemtl f.png\nf 1/1 2/2 3/3 4/4\n"));
    // All load before the first frame: the engine's context is current only until a frame ends.
    // The cube, saved by the engine as 3DX, reads back the same.
    const char *const aszFiles[3] = {"cube.3ds", "quad.obj", "cube.3dx"};
    C3DObject *apObjects[3];
    for (int i = 0; i < 3; ++i)
    {
        apObjects[i] = engine.CreateObject(OBJECT_MESH, RENDER_APPLY_STATES | RENDER_TEXTURE_STAGE0 | RENDER_CULL_NONE |
                                                            RENDER_DEPTH_TEST | RENDER_DEPTH_WRITE);
        ASSERT_EQ(apObjects[i]->LoadFromFile(Widen(m_dir.Path(aszFiles[i])).c_str(), Widen(m_dir.Path("")).c_str()),
                  K_OK);
        ASSERT_NE(apObjects[i]->GetOneTexture(0, 0), nullptr);
        if (i == 0)
        {
            ASSERT_EQ(apObjects[0]->SaveToFile(Widen(m_dir.Path("cube.3dx")).c_str()), K_OK);
        }
    }
    // The cube's normals, computed from its triangles, point out of it.
    apObjects[0]->Lock();
    apObjects[0]->ComputeNormals();
    for (uint32_t v = 0; v < apObjects[0]->m_dwNumVertices; ++v)
    {
        float q[3], n[3];
        apObjects[0]->GetVertexPosition(q, v);
        apObjects[0]->GetVertexNormal(n, v);
        EXPECT_GT(q[0] * n[0] + q[1] * n[1] + q[2] * n[2], 0.0f) << v;
    }
    apObjects[0]->Unlock(false);
    for (int i = 0; i < 3; ++i)
    {
        const char *szFile = aszFiles[i];
        C3DObject *p = apObjects[i];
        SCOPED_TRACE(szFile);
        C3DMath().MatrixTranslate(p->m_matWorld, 0, 0, 4);
        ctx->m_dwClearColor = 0xFF000000;
        ASSERT_EQ(engine.BeginScene(), K_OK);
        p->Draw(-1);
        const std::vector<uint8_t> rgb = ReadRGB();
        engine.EndScene();
        // The face's box on the screen, then points of the letter in it, from its top left.
        int x0 = 64, y0 = 64, x1 = -1, y1 = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (rgb[3 * (y * 64 + x)] > 128)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ASSERT_GT(x1 - x0, 30);
        ASSERT_GT(y1 - y0, 30);
        auto ink = [&](float fx, float fy) {
            const int x = x0 + (int)(fx * (float)(x1 - x0)), y = y0 + (int)(fy * (float)(y1 - y0));
            return rgb[3 * (y * 64 + x) + 1] < 100;
        };
        EXPECT_TRUE(ink(0.7f, 0.22f)) << "the top bar";
        EXPECT_FALSE(ink(0.7f, 0.78f)) << "nothing at the bottom right";
        EXPECT_TRUE(ink(0.22f, 0.75f)) << "the stem at the left";
        EXPECT_FALSE(ink(0.85f, 0.52f)) << "the middle bar is shorter";
        if (::testing::Test::HasFailure())
            WritePngRGB(std::string("outside_") + szFile + ".png", 64, 64, rgb);
        engine.DeleteObject(p);
    }
}
} // namespace
