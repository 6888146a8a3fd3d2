// The engine's bookkeeping without a graphics context: list release at Unload and its leak
// messages, the delete operations' reference counting, light counts, the driver functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DEngineGLESDriver.h"
#include "engine/gles/C3DIndexBufferGLES.h"
#include "engine/gles/C3DObjectGLESScreen.h"
#include "tests/support/HeadlessGL.h"
#include "tests/support/TempFiles.h"
#include "core/CWorldContext.h"

namespace
{
template <class T> T *Fake(intptr_t n) { return reinterpret_cast<T *>(n); }

// Records which entries the engine destroys and can leave something behind while unloading.
class CRecordingEngine : public C3DEngineGLES
{
public:
    std::string m_strDestroyed;
    std::vector<void *> m_aDestroyed;
    KRESULT m_rUnload = K_OK;
    C3DObject *m_pChild = nullptr; // deleted by the first object's Unload, as a parent would
    std::vector<uint32_t> m_aLightsSet;

    KRESULT SetLight(uint32_t dwIndex) override
    {
        m_aLightsSet.push_back(dwIndex);
        return K_OK;
    }

protected:
    KRESULT Record(char c, void *p)
    {
        m_strDestroyed += c;
        m_aDestroyed.push_back(p);
        return m_rUnload;
    }
    KRESULT DestroyObjectEntry(C3DObject *p) override
    {
        KRESULT r = Record('o', p);
        if (m_pChild && p != m_pChild)
            DeleteObject(m_pChild);
        return r;
    }
    KRESULT DestroyIndexBufferEntry(C3DIndexBuffer *p) override { return Record('i', p); }
    KRESULT DestroyTextureEntry(C3DTexture *p) override { return Record('t', p); }
    KRESULT DestroyShadowEntry(C3DStencilShadow *p) override { return Record('s', p); }
};

struct EngineFixture : ::testing::Test
{
    std::unique_ptr<CWorldContext> ctx{new CWorldContext()};
    CRecordingEngine engine;
    std::string strLog;

    void SetUp() override
    {
        memset(ctx.get(), 0, sizeof(CWorldContext));
        strLog = MakeTempFile("kalto_engine_log");
        ASSERT_FALSE(strLog.empty());
        SetLogFile(ctx.get(), strLog);
        engine.m_pContext = ctx.get();
    }
    void TearDown() override { remove(strLog.c_str()); }

    std::string ReadLog() { return ReadWholeFile(strLog); }
};

const char *const LEAK_LINES[] = {
    "# C3DEngine::m_plistObjects detected memory leaks !\n",
    "# C3DEngine::m_plistObjectsIndex detected memory leaks !\n",
    "# C3DEngine::m_plistTextures detected memory leaks !\n",
    "# C3DEngine::m_plistShaders detected memory leaks !\n",
    "# C3DEngine::m_listStencilShadow detected memory leaks !\n",
};
} // namespace

TEST_F(EngineFixture, UnloadReleasesEveryListInOrder)
{
    engine.m_plistTextures.AddTailRef(Fake<void>(0x30), 1);
    engine.m_plistTextures.AddRefCurrent(); // shared: forced out all the same
    engine.m_plistObjects.AddTailRef(Fake<void>(0x10), 0);
    engine.m_plistObjects.AddTailRef(Fake<void>(0x11), 1);
    engine.m_plistShaders.AddTailRef(Fake<void>(0x40), 0);
    engine.m_plistObjectsIndex.AddTail(Fake<void>(0x20));
    engine.m_listStencilShadow.AddTailRef(Fake<void>(0x50), 0);
    ctx->m_pEglHandles = &engine.m_EglHandles;

    EXPECT_EQ(engine.Unload(), K_OK);
    EXPECT_EQ(engine.m_strDestroyed, "ooitss");
    EXPECT_EQ(engine.m_aDestroyed,
              (std::vector<void *>{Fake<void>(0x10), Fake<void>(0x11), Fake<void>(0x20), Fake<void>(0x30),
                                   Fake<void>(0x40), Fake<void>(0x50)}));
    EXPECT_EQ(engine.m_plistObjects.GetFirst(), nullptr);
    EXPECT_EQ(engine.m_plistObjectsIndex.GetFirst(), nullptr);
    EXPECT_EQ(engine.m_plistTextures.GetFirst(), nullptr);
    EXPECT_EQ(engine.m_plistShaders.GetFirst(), nullptr);
    EXPECT_EQ(engine.m_listStencilShadow.GetFirst(), nullptr);
    EXPECT_EQ(ctx->m_pEglHandles, nullptr);
    std::string log = ReadLog();
    for (const char *line : LEAK_LINES)
        EXPECT_EQ(log.find(line), std::string::npos) << line;
}

TEST_F(EngineFixture, LeakMessageOnlyForTheListLeftWithEntries)
{
    // Deleting the child from inside the walk moves the list's cursor past it: the walk ends with
    // the parent's node still listed, which is what the leak message reports.
    C3DObjectGLESScreen child; // DeleteObject reads its kind
    child.m_dwType = 0x10;
    engine.m_pChild = &child;
    engine.m_plistObjects.AddTailRef(Fake<void>(0x10), 0);
    engine.m_plistObjects.AddTailRef(engine.m_pChild, 0);
    engine.m_plistTextures.AddTailRef(Fake<void>(0x30), 1);
    engine.m_rUnload = K_FAIL; // an entry's failing Unload does not change the result

    EXPECT_EQ(engine.Unload(), K_OK);
    EXPECT_EQ(engine.m_strDestroyed, "oot");
    std::string log = ReadLog();
    EXPECT_NE(log.find(LEAK_LINES[0]), std::string::npos) << log;
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(log.find(LEAK_LINES[i]), std::string::npos) << LEAK_LINES[i];
    EXPECT_EQ(engine.m_plistObjects.GetFirst(), Fake<void>(0x10));
}

TEST_F(EngineFixture, DeleteOperationsFollowReferenceCounts)
{
    C3DTexture *pTex = Fake<C3DTexture>(0x30);
    engine.m_plistTextures.AddTailRef(pTex, 1);
    engine.m_plistTextures.AddRefCurrent();
    EXPECT_EQ(engine.DeleteTexture(pTex), K_OK); // shared: lives on
    EXPECT_EQ(engine.m_strDestroyed, "");
    engine.m_plistTextures.GetFirst();
    EXPECT_EQ(engine.m_plistTextures.GetRefCount(), 1u);
    engine.m_rUnload = (KRESULT)7;
    EXPECT_EQ(engine.DeleteTexture(pTex), 7); // the entry's Unload result
    EXPECT_EQ(engine.m_strDestroyed, "t");
    EXPECT_EQ(engine.DeleteTexture(pTex), K_OK); // no longer listed: nothing destroyed
    EXPECT_EQ(engine.m_strDestroyed, "t");
    engine.m_rUnload = K_OK;

    // Objects and index buffers are checked for their kind, so these are real (never loaded).
    C3DObjectGLESScreen obj, objNoKind;
    obj.m_dwType = 0x10;
    objNoKind.m_dwType = 0x1;
    C3DObject *pObj = &obj;
    EXPECT_EQ(engine.DeleteObject(&objNoKind), K_FAIL); // no class bit
    engine.m_plistObjects.AddTailRef(pObj, 1);
    engine.m_plistObjects.AddRefCurrent();
    EXPECT_EQ(engine.DeleteObject(pObj), K_FAIL); // still referenced elsewhere
    EXPECT_EQ(engine.DeleteObject(pObj), K_OK);
    EXPECT_EQ(engine.DeleteObject(pObj), K_FAIL); // not listed
    EXPECT_EQ(engine.m_strDestroyed, "to");

    C3DIndexBufferGLES16 idx, idxNoKind;
    idx.m_dwType = INDEX_BUFFER_16;
    idxNoKind.m_dwType = 3;
    C3DIndexBuffer *pIdx = &idx;
    EXPECT_EQ(engine.DeleteIndexBuffer(&idxNoKind), K_FAIL); // neither 16 nor 32 bits
    EXPECT_EQ(engine.DeleteIndexBuffer(pIdx), K_OK); // not listed: nothing destroyed
    engine.m_plistObjectsIndex.AddTail(pIdx);
    EXPECT_EQ(engine.DeleteIndexBuffer(pIdx), K_OK);
    EXPECT_EQ(engine.m_strDestroyed, "toi");

    C3DStencilShadow *pShadow = Fake<C3DStencilShadow>(0x40);
    engine.m_plistShaders.AddTailRef(pShadow, 0);
    engine.m_plistShaders.AddRefCurrent();
    EXPECT_EQ(engine.DeleteStencilShadow(pShadow), K_OK);
    EXPECT_EQ(engine.DeleteStencilShadow(pShadow), K_OK);
    EXPECT_EQ(engine.m_strDestroyed, "tois");

    EXPECT_EQ(engine.DeleteObject(nullptr), K_FAIL);
    EXPECT_EQ(engine.DeleteTexture(nullptr), K_FAIL);
    EXPECT_EQ(engine.DeleteIndexBuffer(nullptr), K_FAIL);
    EXPECT_EQ(engine.DeleteStencilShadow(nullptr), K_FAIL);
}

TEST_F(EngineFixture, FactoriesRefuseUnknownKindsAndReservedResults)
{
    EXPECT_EQ(engine.CreateObject(0x1, 0), nullptr); // no class bit
    EXPECT_EQ(engine.CreateIndexBuffer(0, 0, 3), nullptr);
    EXPECT_EQ(engine.CreateIndexBuffer(0, 0, 0), nullptr);
    EXPECT_EQ(engine.m_plistObjects.GetFirst(), nullptr);
    EXPECT_EQ(engine.m_plistObjectsIndex.GetFirst(), nullptr);
    EXPECT_EQ(engine.Reserved1(), K_OK);
    EXPECT_EQ(engine.Reserved2(), K_FAIL);
    EXPECT_EQ(engine.Reserved3(), K_FAIL);
}

TEST_F(EngineFixture, LightCounts)
{
    struct Case
    {
        int32_t count;
        std::vector<uint32_t> lights;
    };
    // Two light records exist: larger counts stop at two.
    const Case cases[] = {{-1, {0, 1}}, {1, {0}}, {0, {}}, {2, {0, 1}}, {5, {0, 1}}};
    for (const Case &k : cases)
    {
        engine.m_aLightsSet.clear();
        EXPECT_EQ(engine.SetLights(k.count), K_OK);
        EXPECT_EQ(engine.m_aLightsSet, k.lights) << "count " << k.count;
    }
    // The real light operation refuses an index past the two records.
    C3DEngineGLES gles;
    gles.m_pContext = ctx.get();
    EXPECT_EQ(gles.SetLight(2), K_FAIL);
}

TEST(EngineDriver, DescribeCreateDestroy)
{
    SDeviceInfo info;
    memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(EngineGLESDescribe(&info), K_OK);
    EXPECT_STREQ(info.szName, L"OpenGLES 1.1");
    EXPECT_EQ(info.dwFlags, 0x01000020u);
    EXPECT_EQ(info.hModule, nullptr);
    std::string szBuild;
    for (const wchar_t *p = info.szBuild; *p && p < info.szBuild + 32; ++p)
        szBuild += (char)*p;
    EXPECT_TRUE(std::regex_match(szBuild, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << szBuild;
    EXPECT_EQ(EngineGLESDescribe(nullptr), K_FAIL);

    void *p = EngineGLESCreate();
    ASSERT_NE(p, nullptr);
    C3DEngine *pEngine = static_cast<C3DEngine *>(p);
    EXPECT_EQ(pEngine->m_pView, nullptr);
    EXPECT_EQ(pEngine->m_pContext, nullptr);
    EXPECT_EQ(static_cast<C3DEngineGLES *>(pEngine)->m_EglHandles.hDisplay, EGL_NO_DISPLAY);
    // Unloading an engine that never loaded touches nothing.
    EXPECT_EQ(pEngine->Unload(), K_OK);
    EngineGLESDestroy(p);
    EngineGLESDestroy(nullptr);
}
