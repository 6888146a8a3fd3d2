// The mesh paths that must keep up with large files: reading a 100,000-vertex 3DX file (bytes
// per second, next to one fread of the same file as the limit), the first normal method on that
// mesh, and Build of the shadow volume of a 5,100-triangle sphere. Nothing here draws, so no GL
// context is made.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/C3DMath.h"
#include "engine/gles/C3DEngineGLES.h"
#include "engine/gles/C3DObject.h"
#include "engine/mesh/C3DObjectRaw.h"
#include "engine/shadow/C3DStencilShadow.h"
#include "engine/shapes/ShapeWords.h"
#include "tests/support/TempFiles.h"
#include "core/CWorldContext.h"

namespace
{
// Indices run up to 100,488, past what 16 bits can hold.
constexpr uint32_t SIDE = 317; // 317 x 317 = 100,489 vertices
constexpr uint32_t SPHERE_SEGMENTS = 51; // 2 n (n - 1) = 5,100 triangles

// Input shared by the benchmarks. Members are destroyed in reverse order, so engine goes before
// the ctx it points to, and ctx before math. Keep that order when adding fields.
struct SWorld
{
    C3DMath math;
    std::unique_ptr<CWorldContext> ctx{new CWorldContext()};
    C3DEngineGLES engine;
    std::string strStem, strFile;
    size_t nBytes = 0;

    SWorld()
    {
        ctx->m_pMath = &math;
        engine.m_pContext = ctx.get();
        SLight &l = ctx->m_aLights[0];
        l.fPosX = -3, l.fPosY = 8, l.fPosZ = -2;
        // A bumpy sheet of SIDE x SIDE vertices as one triangle list.
        C3DObjectRaw raw(ctx.get());
        // 316 x 316 = 99,856 quads, at two triangles or six indices each: 599,136 indices.
        const uint32_t nQuads = (SIDE - 1) * (SIDE - 1);
        raw.Create(1, SIDE * SIDE, 6 * nQuads);
        SRawMesh *m = raw.GetMesh();
        for (uint32_t z = 0; z < SIDE; ++z)
            for (uint32_t x = 0; x < SIDE; ++x)
            {
                const uint32_t v = x + SIDE * z;
                m->pPositions[3 * v] = (float)x;
                // Heights step through 0 to 0.4, and direct neighbours along x or z always differ:
                // x = 0, 1, 2 at z = 0 gives 0, 0.2, 0.4. A flat sheet would give every triangle
                // the same normal.
                m->pPositions[3 * v + 1] = (float)((x * 7 + z * 13) % 5) * 0.1f;
                m->pPositions[3 * v + 2] = (float)z;
                m->pColors[v] = 0xFFFFFFFF;
                m->pTexCoords[2 * v] = (float)x / SIDE;
                m->pTexCoords[2 * v + 1] = (float)z / SIDE;
            }
        uint32_t i = 0;
        // Both loops stop one short of SIDE because each quad also reads the next column and row.
        for (uint32_t z = 0; z + 1 < SIDE; ++z)
            for (uint32_t x = 0; x + 1 < SIDE; ++x)
            {
                // The first quad has a = 0, b = 1, c = 317, d = 318 and gives triangles (317, 0,
                // 1) and (1, 318, 317), both wound the same way.
                const uint32_t a = x + SIDE * z, b = a + 1, c = a + SIDE, d = c + 1;
                for (uint32_t k : {c, a, b, b, d, c})
                    m->pIndices[i++] = k;
            }
        m->pSubObjects[0] = {0, 0, SIDE * SIDE, 0, 6 * nQuads, 2 * nQuads, PRIMITIVE_TRIANGLE_LIST, CULL_NONE};
        strStem = MakeTempFile("kalto-bench-mesh-");
        strFile = strStem + ".3dx";
        raw.SaveToFile(Widen(strFile).c_str());
        raw.Release();
        // Taken from the file on disk, so the byte rates and the fread buffer match its real
        // length.
        nBytes = ReadFileBytes(strFile).size();
    }
    ~SWorld()
    {
        remove(strFile.c_str());
        remove(strStem.c_str());
    }
};

// Built on the first call and kept until exit, so repeated runs of a benchmark share one file.
// Call it before the timed loop, or the setup is measured too.
SWorld &World()
{
    static SWorld s_world;
    return s_world;
}

void BM_Read3DXFile(benchmark::State &state)
{
    SWorld &w = World();
    const std::wstring strPath = Widen(w.strFile);
    for (auto _ : state)
    {
        // A new object each pass, so its allocation and release are part of the measured time.
        C3DObjectRaw raw;
        if (KFailed(raw.LoadFromFile(strPath.c_str())))
            state.SkipWithError("the file does not load");
        benchmark::DoNotOptimize(raw.GetMesh());
        raw.Release();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)w.nBytes);
}
BENCHMARK(BM_Read3DXFile)->Unit(benchmark::kMillisecond);

// The limit: the same bytes with one fread into one buffer.
void BM_FreadSameBytes(benchmark::State &state)
{
    SWorld &w = World();
    for (auto _ : state)
    {
        FILE *f = fopen(w.strFile.c_str(), "rb");
        // Allocating and zero-filling the buffer is timed along with the open, read and close.
        std::vector<uint8_t> buffer(w.nBytes);
        if (!f || fread(buffer.data(), 1, buffer.size(), f) != buffer.size())
            state.SkipWithError("the file does not read");
        // A failed open also reaches this point, and fclose must not get a null pointer.
        if (f)
            fclose(f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)w.nBytes);
}
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);

void BM_ComputeNormals(benchmark::State &state)
{
    SWorld &w = World();
    C3DObject *p = w.engine.CreateObject(OBJECT_MESH, 0);
    if (KFailed(p->LoadFromFile(Widen(w.strFile).c_str(), nullptr)))
        state.SkipWithError("the file does not load");
    for (auto _ : state)
        p->ComputeNormals();
    // Items are vertices, so the reported rate is vertices per second.
    state.SetItemsProcessed((int64_t)state.iterations() * p->m_dwNumVertices);
    w.engine.DeleteObject(p);
}
BENCHMARK(BM_ComputeNormals)->Unit(benchmark::kMillisecond);

void BM_ShadowBuild(benchmark::State &state)
{
    SWorld &w = World();
    C3DObject *p = w.engine.CreateObject(OBJECT_MESH, 0);
    const float r = 1.0f;
    SConstructParams params{};
    // Copies the bits of the float, 0x3F800000 for 1.0f; an assignment to an integer word would
    // store 1.
    memcpy(&params.adwWord[0], &r, 4);
    params.adwWord[1] = SPHERE_SEGMENTS;
    p->Construct(SHAPE_SPHERE, &params);
    C3DStencilShadow *s = w.engine.CreateStencilShadow(1, 0x80000000);
    s->SetObject(0, p, p->m_matWorld, nullptr, nullptr);
    for (auto _ : state)
        s->Build(0);
    state.counters["triangles"] = 2.0 * SPHERE_SEGMENTS * (SPHERE_SEGMENTS - 1);
    // Read after the loop, so it reports the result of the last Build.
    state.counters["volume_points"] = s->GetEntry(0)->dwNumVolume;
    // The shadow was given p in SetObject, so it is deleted before p.
    w.engine.DeleteStencilShadow(s);
    w.engine.DeleteObject(p);
}
BENCHMARK(BM_ShadowBuild)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
