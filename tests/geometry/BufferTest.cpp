// Vertex layouts as GL reads them, the index buffers and the 16/32-bit index choice.
#include <cstring>

#include "GeometryFixture.h"
#include "engine/C3DEngine.h"
#include "engine/gles/C3DIndexBufferGLES.h"

namespace
{
// Copying the bytes lets a float be read at any byte offset without breaking alignment or aliasing
// rules. The caller must keep nOffset + 4 inside the buffer.
float FloatAt(const void *pBase, size_t nOffset)
{
    float f;
    memcpy(&f, (const uint8_t *)pBase + nOffset, sizeof(f));
    return f;
}

// Gives the word in the machine's own byte order, so it suits values stored as a whole word. The
// colour is checked byte by byte instead, because its order in memory is what matters.
uint32_t WordAt(const void *pBase, size_t nOffset)
{
    uint32_t w;
    memcpy(&w, (const uint8_t *)pBase + nOffset, sizeof(w));
    return w;
}
} // namespace

TEST_F(GeoFixture, VertexLayoutsHoldWhatGLReads)
{
    // Sizes and offsets are in bytes. 0 can stand for "none" because offset 0 is always taken by
    // the position.
    struct Layout
    {
        uint32_t dwType;
        size_t nStride, nNormal, nColor, nSpecular, nTex, nTex2; // 0: none
    };
    // Each row adds up to its stride. For 0x10 that is 12 bytes of position, 4 of colour and 8 of
    // texture pair, 24 in all; 0x02 adds a normal and a second colour, 40; 0x04 adds a second
    // pair, 48.
    const Layout layouts[] = {
        {0x10, 24, 0, 12, 0, 16, 0},
        {0x02, 40, 12, 24, 28, 32, 0},
        {0x04, 48, 12, 24, 28, 32, 40},
    };
    for (const Layout &l : layouts)
    {
        SCOPED_TRACE(l.dwType);
        C3DObject *p = engine.CreateObject(l.dwType, 0);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->InitConstruct(1, 3, 3), K_OK);
        p->SetVertex(1, 1.5f, -2.0f, 3.0f, 0xFF112233, 0.125f, 0.25f, 0.0f, 1.0f, 0.0f, 0x80445566);
        // Vertex 1 rather than 0 is examined, so a wrong stride shows up as well as a wrong
        // offset.
        const uint8_t *v = (const uint8_t *)p->GetVertexData() + l.nStride;

        EXPECT_EQ(FloatAt(v, 0), 1.5f);
        EXPECT_EQ(FloatAt(v, 8), 3.0f);
        // GL takes the colour as the bytes R, G, B, A.
        EXPECT_EQ(v[l.nColor + 0], 0x11);
        EXPECT_EQ(v[l.nColor + 1], 0x22);
        EXPECT_EQ(v[l.nColor + 2], 0x33);
        EXPECT_EQ(v[l.nColor + 3], 0xFF);
        EXPECT_EQ(p->GetVertexColor(1), 0xFF112233u);
        EXPECT_EQ(FloatAt(v, l.nTex), 0.125f);
        EXPECT_EQ(FloatAt(v, l.nTex + 4), 0.75f); // v stored as 1 - v
        float uv[2];
        // The getter undoes the flip: 0.75 in the buffer comes back as 0.25.
        p->GetVertexTexCoord(uv, 1);
        EXPECT_EQ(uv[0], 0.125f);
        EXPECT_EQ(uv[1], 0.25f);
        if (l.nNormal)
        {
            EXPECT_EQ(FloatAt(v, l.nNormal + 4), 1.0f);
            EXPECT_EQ(WordAt(v, l.nSpecular), 0x80445566u); // the second colour is not swapped
            EXPECT_EQ(p->GetVertexColor2(1), 0x80445566u);
        }
        else
        {
            EXPECT_EQ(p->GetVertexColor2(1), 0u);
        }
        if (l.nTex2)
        {
            // SetVertex fills both pairs; SetVertexTexCoord2 changes only the second.
            EXPECT_EQ(FloatAt(v, l.nTex2 + 4), 0.75f);
            const float uv2[2] = {0.5f, 0.0f};
            p->SetVertexTexCoord2(1, uv2);
            p->GetVertexTexCoord2(uv, 1);
            EXPECT_EQ(uv[0], 0.5f);
            EXPECT_EQ(uv[1], 0.0f);
            p->GetVertexTexCoord(uv, 1);
            EXPECT_EQ(uv[1], 0.25f);
        }

        // Every out pointer of GetVertex may be null; vertex numbers past the array are ignored.
        float pos[3];
        p->GetVertex(1, pos, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(pos[1], -2.0f);
        // Three vertices were made, so 3 is the first number past the end. Reading its colour
        // gives 0.
        p->SetVertex(3, 9, 9, 9, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
        p->SetVertexColor(100000, 0xFFFFFFFF);
        EXPECT_EQ(p->GetVertexColor(3), 0u);
        EXPECT_EQ(engine.DeleteObject(p), K_OK);
    }
}

TEST_F(GeoFixture, IndexBuffersStoreAndRefuseRunsPastTheirEnd)
{
    C3DIndexBufferGLES16 b16;
    ASSERT_EQ(b16.InitConstruct(1, 4), K_OK);
    b16.SetIndex(0, 7); // not locked: ignored
    b16.Lock();
    // Still 0 after the unlocked write of 7, which also shows that a new buffer reads as zero.
    EXPECT_EQ(b16.GetIndex(0), 0u);
    b16.SetIndex(0, 70000);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(b16.GetIndex(0), 4464u); // the low 16 bits
    b16.SetIndex(4, 1);                // past the array: ignored
    // This out-of-range answer cannot be mistaken for a 16-bit index, which ends at 65535.
    EXPECT_EQ(b16.GetIndex(4), (uint32_t)-1);
    b16.Unlock();

    C3DIndexBufferGLES32 b32;
    ASSERT_EQ(b32.InitConstruct(2, 3), K_OK);
    b32.Lock();
    b32.SetIndex(2, 70000);
    EXPECT_EQ(b32.GetIndex(2), 70000u);
    b32.Unlock();
    EXPECT_EQ(b32.SetSubObjectRecord(1, 5, 3, 0, 3, 1, 1, 2, (uint32_t)-1), K_OK);
    uint32_t base = 0, id = 0, cull = 0;
    EXPECT_EQ(b32.GetSubObjectInfo(1, &base, nullptr, nullptr, nullptr, nullptr, nullptr, &cull, &id), K_OK);
    EXPECT_EQ(base, 5u);
    EXPECT_EQ(id, 1u); // -1 stores the record's own number
    EXPECT_EQ(cull, 2u);
    // The buffer was made with two records, 0 and 1, so number 2 is refused.
    EXPECT_EQ(b32.SetSubObjectRecord(2, 0, 0, 0, 0, 0, 0, 0, 0), K_FAIL);

    // A strip of 2 primitives needs 4 indices: with 3 in the array nothing may be drawn.
    SSubObjectRecord r{0, 0, 3, 0, 3, 2, PRIMITIVE_TRIANGLE_STRIP, 0};
    EXPECT_EQ(b32.Draw(&r), K_FAIL);
    // One strip triangle would need 3 indices, which the array has, so the result now turns on the
    // unknown type. It is skipped without counting as a failure.
    r.dwNumPrimitives = 1;
    r.dwPrimitiveType = 6; // unknown: nothing drawn
    EXPECT_EQ(b32.Draw(&r), K_OK);

    // The base class alone holds no indices, so it gives the out-of-range answer even for index 0.
    C3DIndexBuffer base0;
    EXPECT_EQ(base0.GetIndex(0), (uint32_t)-1);
    EXPECT_EQ(base0.GetIndexData(), nullptr);
}

// More than 65535 vertices always force 32 bits and mark the object's type with 0x2000. Below
// that, a width asked for in the type wins, and with none asked for a large index count picks 32
// bits but leaves the type as it was.
TEST_F(GeoFixture, IndexWidthFollowsVertexAndIndexCounts)
{
    struct Case
    {
        uint32_t dwType, dwVertices, dwIndices;
        bool b32;
        uint32_t dwTypeAfter;
    };
    const Case cases[] = {
        {0x10, 65535, 4, false, 0x10},
        {0x10, 65536, 4, true, 0x2010},
        {0x1010, 65536, 4, true, 0x2010}, // past 65535 vertices the 16-bit request is dropped
        {0x10, 65535, 70000, true, 0x10},
        {0x1010, 65535, 70000, false, 0x1010},
        {0x2010, 4, 4, true, 0x2010},
        {0x02, 70000, 70000, true, 0x2002},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << k.dwType << std::dec << " " << k.dwVertices << " "
                                        << k.dwIndices);
        C3DObject *p = engine.CreateObject(k.dwType, 0);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->InitConstruct(1, k.dwVertices, k.dwIndices), K_OK);
        ASSERT_NE(p->m_pIndexBuffer, nullptr);
        // The buffer in use and the owned one are the same after InitConstruct.
        EXPECT_EQ(p->m_pIndexBuffer, p->m_pOwnIndexBuffer);
        EXPECT_EQ(p->m_pIndexBuffer->m_dwType, k.b32 ? INDEX_BUFFER_32 : INDEX_BUFFER_16);
        EXPECT_EQ(p->m_dwType, k.dwTypeAfter);
        EXPECT_EQ(p->m_pIndexBuffer->m_dwNumIndices, k.dwIndices);
        // The index buffer belongs to the object, not to the engine's list.
        EXPECT_EQ(engine.m_plistObjectsIndex.GetFirst(), nullptr);
        EXPECT_EQ(engine.DeleteObject(p), K_OK);
    }
}

TEST_F(GeoFixture, ThirtyTwoBitIndicesReachVerticesPast65535)
{
    // Only the last three of 70000 vertices form a triangle; 16-bit indices would name zeros.
    const uint32_t N = 70000;
    C3DObject *p = NewScreenObject(0, 1, N, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pIndexBuffer->m_dwType, INDEX_BUFFER_32);
    p->Lock();
    p->SetVertex(N - 3, 10, 10, 0, 0xFF00FF00, 0, 0, 0, 0, 0, 0);
    p->SetVertex(N - 2, 100, 10, 0, 0xFF00FF00, 0, 0, 0, 0, 0, 0);
    p->SetVertex(N - 1, 10, 100, 0, 0xFF00FF00, 0, 0, 0, 0, 0, 0);
    // The indices are 69997, 69998 and 69999. Cut to 16 bits the first would be 4461, a vertex
    // never written here.
    for (uint32_t i = 0; i < 3; ++i)
        p->SetIndex(i, N - 3 + i);
    EXPECT_EQ(p->GetIndex(2), N - 1);
    p->SetSubObject(0, 0, N, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, (uint32_t)-1);
    p->Unlock(false);

    BeginFrame();
    EXPECT_EQ(p->Draw(-1), K_OK);
    // The triangle's long side runs along x + y = 110, so (20, 20) lies inside it and (200, 200)
    // well outside.
    EXPECT_TRUE(SameRGB(PixelARGB(20, 20), 0x00FF00));
    EXPECT_TRUE(SameRGB(PixelARGB(200, 200), 0x000000));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GeoFixture, EngineIndexBuffersAreListedAndDeleted)
{
    C3DIndexBuffer *p16 = engine.CreateIndexBuffer(0, 0, INDEX_BUFFER_16);
    C3DIndexBuffer *p32 = engine.CreateIndexBuffer(0, 0, INDEX_BUFFER_32);
    ASSERT_NE(p16, nullptr);
    ASSERT_NE(p32, nullptr);
    EXPECT_NE(dynamic_cast<C3DIndexBufferGLES16 *>(p16), nullptr);
    EXPECT_NE(dynamic_cast<C3DIndexBufferGLES32 *>(p32), nullptr);
    EXPECT_EQ(p16->m_pContext, ctx.get());
    // GetFirst must come before GetNext, which carries on from it. The list keeps the order of
    // creation.
    EXPECT_EQ(engine.m_plistObjectsIndex.GetFirst(), p16);
    EXPECT_EQ(engine.m_plistObjectsIndex.GetNext(), p32);
    // 3 is neither of the two widths, so no buffer is made.
    EXPECT_EQ(engine.CreateIndexBuffer(0, 0, 3), nullptr);
    // Only this buffer gets storage, so deletion is tried on a filled one and Unload on one never
    // constructed.
    ASSERT_EQ(p16->InitConstruct(1, 10), K_OK);
    EXPECT_EQ(engine.DeleteIndexBuffer(p16), K_OK);
    EXPECT_EQ(engine.m_plistObjectsIndex.GetFirst(), p32);
    // The second one is left for the engine's Unload, without a leak message.
    EXPECT_EQ(engine.Unload(), K_OK);
    // Unload has deleted p32 as well, so the pointer must not be used from here on.
    EXPECT_EQ(engine.m_plistObjectsIndex.GetFirst(), nullptr);
    EXPECT_EQ(ReadLog().find("detected memory leaks"), std::string::npos) << ReadLog();
}
