// The five grounds the board lies on, written into the scene as height,
// colour and gloss before the board.
#include "Scene.h"

#include <algorithm>
#include <cairo.h>

namespace
{
    // Blends a towards b in place; t = 0 leaves a as it is.
    void Mix3(float* a, const float* b, float t)
    {
        for (int c = 0; c < 3; ++c)
            a[c] = Lerp(a[c], b[c], t);
    }

    // Weathered planks; bAlongX: planks run along the picture's width.
    void Planks(SScene& scene, uint32_t dwSeed, bool bAlongX, float fPlankW, float fGapW, float fOffset,
                const float* afLight, const float* afDark, const float* afGrey, float fGrey)
    {
        const float s = scene.fScale;
        ParallelRows(scene.nH, [&](int y) {
            // First the grain, weathering and bumps of every plank pixel of the row, then the pixels.
            const int w = scene.nW;
            // Each worker thread keeps its own buffers, so rows running at once don't collide and
            // the memory is reused from row to row. The old contents survive between rows, hence
            // the clearing.
            static thread_local std::vector<float> s_afU, s_afV, s_afWU, s_afWV, s_afBU, s_afBV, s_afWood, s_afWeather, s_afBump;
            static thread_local std::vector<uint32_t> s_adwSeed, s_adwWeather, s_adwBump;
            for (auto* pa : { &s_afU, &s_afV, &s_afWU, &s_afWV, &s_afBU, &s_afBV })
                pa->clear();
            for (auto* pa : { &s_adwSeed, &s_adwWeather, &s_adwBump })
                pa->clear();
            // This pass packs plank pixels tightly and leaves gap pixels out. The second pass must
            // make the same gap decision for each x, or nNext would pick another pixel's values.
            for (int x = 0; x < w; ++x)
            {
                // u runs along the planks and v across them, so the rest of the code needn't know
                // the direction.
                float u = bAlongX ? float(x) : float(y), v = bAlongX ? float(y) : float(x);
                // Splits v into a plank number and a position inside that plank's pitch. With
                // width 74, gap 3.2 and offset 22, v = 60 gives 82 / 77.2, which is plank 1 at fIn
                // = 4.8; v = 53 gives fIn = 75, which is past 74 and so in a gap.
                float fPos = (v + fOffset) / (fPlankW + fGapW);
                int nPlank = int(std::floor(fPos));
                float fIn = (fPos - nPlank) * (fPlankW + fGapW);
                if (fIn > fPlankW)
                    continue;
                uint32_t dwPlank = dwSeed + uint32_t(nPlank * 31 + 7);
                // Moves each plank to a different stretch of the grain, so neighbours don't
                // continue one another's pattern.
                float fShift = Hash01(nPlank, 3, dwSeed) * 5000.0f;
                s_afU.push_back(u + fShift);
                s_afV.push_back(v * 0.7f + fShift);
                s_adwSeed.push_back(dwPlank);
                s_afWU.push_back(u * 0.002f);
                s_afWV.push_back(v * 0.004f + nPlank * 3.1f);
                s_adwWeather.push_back(dwPlank + 5);
                s_afBU.push_back(u * 0.01f);
                s_afBV.push_back(v * 0.06f);
                s_adwBump.push_back(dwPlank + 9);
            }
            // With bAlongX a whole row is either plank or gap, so n is the full width or 0.
            const int n = int(s_afU.size());
            s_afWood.resize(size_t(n) * 3);
            s_afWeather.resize(size_t(n));
            s_afBump.resize(size_t(n));
            // Seeds are passed per pixel because one row can cross many planks. The result holds
            // three floats per packed pixel.
            WoodColourN(s_afU.data(), s_afV.data(), n, 0, s_adwSeed.data(), afLight, afDark, s_afWood.data());
            FbmN(s_afWU.data(), s_afWV.data(), s_adwWeather.data(), s_afWeather.data(), n, 3);
            FbmN(s_afBU.data(), s_afBV.data(), s_adwBump.data(), s_afBump.data(), n, 2);
            size_t nNext = 0;
            for (int x = 0; x < w; ++x)
            {
                size_t i = scene.Index(x, y);
                float u = bAlongX ? float(x) : float(y), v = bAlongX ? float(y) : float(x);
                float fPos = (v + fOffset) / (fPlankW + fGapW);
                int nPlank = int(std::floor(fPos));
                float fIn = (fPos - nPlank) * (fPlankW + fGapW);
                // GroundPontoon later finds the gaps by this depth: it looks for heights below
                // -8.5 * s, so the -9 * s written here must stay under that limit and the plank
                // surface, whose joints lie at -3 * s, well above it.
                if (fIn > fPlankW)
                {
                    // The gap between two planks.
                    scene.afH[i] = -9.0f * s;
                    scene.SetAlb(i, 0.05f, 0.04f, 0.035f);
                    scene.afOcc[i] = 0.5f;
                    continue;
                }
                const size_t j = nNext++;
                float fEdge = std::min(fIn, fPlankW - fIn);
                float afWood[3] = { s_afWood[j * 3], s_afWood[j * 3 + 1], s_afWood[j * 3 + 2] };
                float fWeather = Clamp01(0.5f + 0.6f * s_afWeather[j]);
                // Weathering pulls the wood towards grey by at most fGrey.
                Mix3(afWood, afGrey, fGrey * fWeather);
                float fTone = 0.92f + 0.16f * Hash01(nPlank, 1, dwSeed);
                // Plank ends: a butt joint every so often.
                float fJoint = (u + Hash01(nPlank, 9, dwSeed) * 1400.0f) / 1400.0f;
                // Distance in pixels past the plank's last joint. The hash shifts the joints plank
                // by plank so they don't line up: at u = 1000 with a shift of 500, 1500 / 1400
                // leaves 100, which is no joint.
                float fJin = (fJoint - std::floor(fJoint)) * 1400.0f;
                bool bJoint = fJin < 2.5f * s;
                // Rounds the long edges: the surface lies 2.4 * s low at the edge and levels out
                // 4.5 * s further in.
                float h = -2.4f * s * (1.0f - SmoothStep(0.0f, 4.5f * s, fEdge));
                h += 0.35f * s * s_afBump[j];
                // A joint replaces the height worked out so far instead of adding to it, so its
                // floor is flat.
                if (bJoint)
                {
                    h = -3.0f * s;
                    afWood[0] *= 0.55f; afWood[1] *= 0.55f; afWood[2] *= 0.55f;
                }
                scene.afH[i] = h;
                scene.SetAlb(i, afWood[0] * fTone, afWood[1] * fTone, afWood[2] * fTone);
                scene.afGloss[i] = 0.05f;
            }
        });
    }

    // Round-headed screws or nails along a line across the planks.
    void Fixings(SScene& scene, bool bAlongX, float fPlankW, float fGapW, float fOffset, float fAt, float fRadius, bool bSlot)
    {
        const float s = scene.fScale;
        // The planks are counted across their width, hence the picture side at right angles to
        // them.
        int nSpan = bAlongX ? scene.nH : scene.nW;
        // The limit allows an extra fPlankW because fStart is moved back by fOffset. As long as
        // fOffset is smaller than fPlankW, the last plank that touches the picture is still
        // reached.
        for (int nPlank = -1; nPlank * (fPlankW + fGapW) < nSpan + fPlankW; ++nPlank)
        {
            float fStart = nPlank * (fPlankW + fGapW) - fOffset;
            for (int k = 0; k < 2; ++k)
            {
                // Two heads per plank, at 22 and 78 percent of its width; a 74 pixel plank gets
                // them at about 16.3 and 57.7. This fits only if width, gap and offset are the
                // ones given to Planks.
                float fV = fStart + fPlankW * (k ? 0.78f : 0.22f);
                float cx = bAlongX ? fAt : fV, cy = bAlongX ? fV : fAt;
                int r = int(fRadius * s) + 2;
                for (int y = int(cy) - r; y <= int(cy) + r; ++y)
                    for (int x = int(cx) - r; x <= int(cx) + r; ++x)
                    {
                        // Heads near the border may hang over it, so the part outside is skipped.
                        if (x < 0 || y < 0 || x >= scene.nW || y >= scene.nH)
                            continue;
                        // Distance from the centre as a share of the radius, 1 at the rim.
                        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / (fRadius * s);
                        if (d > 1.0f)
                            continue;
                        size_t i = scene.Index(x, y);
                        // A dome, 0.9 * s high in the middle and 0 at the rim. It overwrites the
                        // plank's height, colour, gloss and occlusion, so Planks has to run first.
                        float h = 0.9f * s * std::sqrt(1.0f - d * d);
                        // The slot is a slightly slanted band that stops at 0.8 of the radius.
                        // fSlot serves twice: it darkens the metal, and a value under 1 marks
                        // where the height is cut by 0.7 * s.
                        float fSlot = (bSlot && std::fabs((x + 0.5f - cx) - (y + 0.5f - cy) * 0.3f) < 0.45f * s && d < 0.8f) ? 0.45f : 1.0f;
                        scene.afH[i] = h - (fSlot < 1.0f ? 0.7f * s : 0.0f);
                        float g = (0.38f + 0.1f * d) * fSlot;
                        scene.SetAlb(i, g * 0.95f, g * 0.9f, g * 0.82f);
                        scene.afGloss[i] = 0.5f;
                        scene.afOcc[i] = 1.0f;
                    }
            }
        }
    }
}

// Works in three stages: soil colour and height row by row, blades and daisies drawn into a
// separate cairo picture, then that picture laid over the soil. The last stage adds to the soil's
// colour and height, so it can't come first.
void GroundGrass(SScene& scene, uint32_t dwSeed)
{
    const float s = scene.fScale;
    const int w = scene.nW, h = scene.nH;
    ParallelRows(h, [&](int y) {
        float* afPatch = ScratchRow(0, w);
        float* afDry = ScratchRow(1, w);
        float* afBump = ScratchRow(2, w);
        FbmLine(afPatch, w, 0.0016f, 0.0f, y * 0.0016f, dwSeed, 4);
        // The blades below sample this noise with the same frequency, offset, octaves and seed, so
        // yellowed blades stand on the dry patches. Change both together.
        FbmLine(afDry, w, 0.0011f, 9.0f, y * 0.0011f, dwSeed + 1, 3);
        FbmLine(afBump, w, 0.004f, 0.0f, y * 0.004f, dwSeed + 2, 3);
        for (int x = 0; x < w; ++x)
        {
            size_t i = scene.Index(x, y);
            float fPatch = afPatch[x];
            // Noise under about 0.16 counts as lush and gives 0; a value of 0.5 gives 0.55.
            float fDry = Clamp01(afDry[x] * 1.6f - 0.25f);
            float r = 0.16f + 0.05f * fPatch, g = 0.31f + 0.07f * fPatch, b = 0.08f + 0.02f * fPatch;
            r = Lerp(r, 0.36f, fDry * 0.5f); g = Lerp(g, 0.38f, fDry * 0.4f); b = Lerp(b, 0.12f, fDry * 0.4f);
            scene.SetAlb(i, r * 0.7f, g * 0.7f, b * 0.7f);
            scene.afH[i] = 1.0f * s * afBump[x];
        }
    });

    StepTime("  grass: ground");
    // Blades: short tapered strokes, dark ones first, light tips on top.
    cairo_surface_t* pBlades = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(pBlades);
    // All blades and daisies draw from this one sequence in order, so an added, removed or moved
    // draw changes everything after it. That is also why this part runs in a single loop, not by
    // parallel rows.
    CRand rnd(dwSeed);
    const int nBlades = 38000;
    for (int n = 0; n < nBlades; ++n)
    {
        // Rises from 0 to almost 1 in drawing order. It feeds fBright, so later blades are lighter
        // and cover the earlier, darker ones.
        float fLayer = float(n) / nBlades;
        // Roots may lie up to 20 pixels outside, so blades also reach in over the border.
        float x = rnd.Range(-20.0f, w + 20.0f), y = rnd.Range(-20.0f, h + 20.0f);
        float fDry = Clamp01(Fbm(x * 0.0011f + 9.0f, y * 0.0011f, 3, dwSeed + 1) * 1.6f - 0.25f);
        float fAngle = rnd.Range(0.0f, 6.2831853f);
        float fLen = rnd.Range(5.0f, 11.0f) * s;
        float fWidth = rnd.Range(0.9f, 1.6f) * s;
        float fBend = rnd.Range(-0.35f, 0.35f);
        float ca = std::cos(fAngle), sa = std::sin(fAngle);
        float ex = x + ca * fLen, ey = y + sa * fLen;
        // The control point sits halfway along the blade, pushed sideways by fBend times the
        // length: a blade of length 10 with a bend of 0.3 bows by 3 pixels.
        float mx = x + ca * fLen * 0.5f - sa * fLen * fBend, my = y + sa * fLen * 0.5f + ca * fLen * fBend;
        float fBright = 0.55f + 0.75f * fLayer + rnd.Range(-0.15f, 0.15f);
        float r = (0.17f + 0.16f * fDry) * fBright, g = (0.36f + 0.06f * fDry) * fBright, b = (0.09f + 0.03f * fDry) * fBright;
        cairo_set_source_rgba(cr, r, g, b, 1.0);
        // The outline starts on one side of the root, runs to the tip and returns on the other
        // side, so the width shrinks to nothing at the tip.
        cairo_move_to(cr, x - sa * fWidth * 0.5f, y + ca * fWidth * 0.5f);
        cairo_curve_to(cr, mx - sa * fWidth * 0.4f, my + ca * fWidth * 0.4f, mx, my, ex, ey);
        cairo_curve_to(cr, mx, my, mx + sa * fWidth * 0.4f, my - ca * fWidth * 0.4f, x + sa * fWidth * 0.5f, y - ca * fWidth * 0.5f);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // A few small daisies in the lawn.
    for (int n = 0; n < 70; ++n)
    {
        float x = rnd.Range(0.0f, float(w)), y = rnd.Range(0.0f, float(h));
        float fR = rnd.Range(2.2f, 3.2f) * s;
        float fTurn = rnd.Range(0.0f, 1.0f);
        cairo_set_source_rgba(cr, 0.93, 0.93, 0.88, 1.0);
        for (int k = 0; k < 9; ++k)
        {
            // Nine petals 40 degrees apart; fTurn rotates the flower by a fraction of one step.
            float a = (k + fTurn) * 6.2831853f / 9.0f;
            // The scaled matrix turns a unit circle into a long petal pointing outwards. It is
            // restored so that the next petal starts from picture coordinates.
            cairo_save(cr);
            cairo_translate(cr, x + std::cos(a) * fR * 0.55f, y + std::sin(a) * fR * 0.55f);
            cairo_rotate(cr, a);
            cairo_scale(cr, fR * 0.5f, fR * 0.17f);
            cairo_arc(cr, 0, 0, 1, 0, 6.2831853);
            cairo_restore(cr);
            cairo_fill(cr);
        }
        cairo_set_source_rgba(cr, 0.85, 0.66, 0.12, 1.0);
        cairo_arc(cr, x, y, fR * 0.28f, 0, 6.2831853);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    StepTime("  grass: blades");
    // Cairo must finish pending drawing before its pixels are read directly.
    cairo_surface_flush(pBlades);
    ParallelRows(h, [&](int y) {
        float* afBlades = ScratchRow(0, w * 4);
        CairoRow(pBlades, y, afBlades);
        for (int x = 0; x < w; ++x)
        {
            size_t i = scene.Index(x, y);
            const float* p = &afBlades[size_t(x) * 4];
            // The blade colour is added without a factor because cairo stores it already
            // multiplied by its alpha; only the soil is weighted, by what the blade leaves
            // uncovered.
            for (int c = 0; c < 3; ++c)
                scene.afAlb[i * 3 + c] = p[c] + scene.afAlb[i * 3 + c] * (1.0f - p[3]);
            float fLum = (p[0] + p[1] + p[2]) / 3.0f;
            // Brighter blades stand higher, matching the drawing order: a mean colour of 0.3 lifts
            // the surface by 3 * s, while bare soil stays put.
            scene.afH[i] += p[3] * (1.2f + 6.0f * fLum) * s;
            scene.afGloss[i] = 0.06f * p[3];
        }
    });
    cairo_surface_destroy(pBlades);
}

void GroundSand(SScene& scene, uint32_t dwSeed)
{
    const float s = scene.fScale;
    // Phase per pixel for ripples about 21 * s apart. The direction (0.42, 0.91) used below has a
    // length close to 1, so it hardly changes that spacing.
    const float fWave = 2.0f * 3.14159265f / (21.0f * s);
    ParallelRows(scene.nH, [&](int y) {
        const int w = scene.nW;
        float* afWarp = ScratchRow(0, w);
        float* afFade = ScratchRow(1, w);
        float* afTone = ScratchRow(2, w);
        float* afBump = ScratchRow(3, w);
        FbmLine(afWarp, w, 0.0012f, 0.0f, y * 0.0012f, dwSeed, 4);
        FbmLine(afFade, w, 0.0009f, 0.0f, y * 0.0009f + 4.0f, dwSeed + 1, 2);
        FbmLine(afTone, w, 0.002f, 0.0f, y * 0.002f, dwSeed + 2, 4);
        FbmLine(afBump, w, 0.01f, 0.0f, y * 0.01f, dwSeed + 5, 2);
        for (int x = 0; x < w; ++x)
        {
            size_t i = scene.Index(x, y);
            // Shifts the phase by several radians across the picture, which makes the ripples
            // wander instead of running straight.
            float fWarp = afWarp[x] * 9.0f;
            float fPhase = (x * 0.42f + y * 0.91f) * fWave + fWarp;
            // The second wave, at twice the frequency, makes the two slopes of a ripple unequal.
            float fRipple = std::sin(fPhase) + 0.35f * std::sin(2.0f * fPhase + 0.8f);
            float fFade = 0.55f + 0.45f * afFade[x];
            float fTone = afTone[x];
            float fGrain = Hash01(x, y, dwSeed + 3) - 0.5f;
            float r = 0.86f + 0.05f * fTone + 0.07f * fGrain, g = 0.74f + 0.05f * fTone + 0.065f * fGrain, b = 0.56f + 0.04f * fTone + 0.06f * fGrain;
            // Whole-number division gives each 2 x 2 block one value, so specks are larger than
            // the per-pixel grain. The top 1.5 percent become dark, the lowest 0.6 percent pale.
            float fSpeck = Hash01(x / 2, y / 2, dwSeed + 4);
            if (fSpeck > 0.985f) { r *= 0.55f; g *= 0.52f; b *= 0.5f; }
            else if (fSpeck < 0.006f) { r = 0.97f; g = 0.95f; b = 0.9f; }
            // The ripple crests dry paler than the troughs.
            float fCrest = SmoothStep(0.4f, 1.2f, fRipple);
            r += 0.03f * fCrest; g += 0.03f * fCrest; b += 0.03f * fCrest;
            scene.SetAlb(i, r, g, b);
            scene.afH[i] = (1.3f * fRipple * fFade + 0.5f * afBump[x]) * s;
            // The limit here is wider than the one for pale specks, so some grains of ordinary
            // colour glint as well.
            scene.afGloss[i] = fSpeck < 0.02f ? 0.6f : 0.02f;
        }
    });
    // Pebbles and a few shell pieces half buried in the sand.
    CRand rnd(dwSeed);
    // Runs after the ripples are complete, because a stone's height is compared with the sand
    // already there. Every fourth one is a shell, 9 of the 34.
    for (int n = 0; n < 34; ++n)
    {
        float cx = rnd.Range(0.0f, float(scene.nW)), cy = rnd.Range(0.0f, float(scene.nH));
        bool bShell = n % 4 == 0;
        // b is at most 0.9 of a, so a is the longest reach and the search square built from it
        // below holds the stone at any rotation.
        float a = rnd.Range(2.0f, 5.5f) * s * (bShell ? 1.3f : 1.0f), b = a * rnd.Range(0.6f, 0.9f);
        float fRot = rnd.Range(0.0f, 6.28f);
        float fCol = rnd.Range(0.0f, 1.0f);
        float col[3] = { Lerp(0.42f, 0.70f, fCol), Lerp(0.38f, 0.64f, fCol), Lerp(0.34f, 0.58f, fCol) };
        if (bShell) { col[0] = 0.93f; col[1] = 0.86f; col[2] = 0.78f; }
        int r = int(a) + 2;
        for (int y = int(cy) - r; y <= int(cy) + r; ++y)
            for (int x = int(cx) - r; x <= int(cx) + r; ++x)
            {
                if (x < 0 || y < 0 || x >= scene.nW || y >= scene.nH)
                    continue;
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                // Turns the offset into the stone's own axes, where u follows the long one; d then
                // reaches 1 at the outline.
                float u = dx * std::cos(fRot) + dy * std::sin(fRot), v = -dx * std::sin(fRot) + dy * std::cos(fRot);
                float d = (u * u) / (a * a) + (v * v) / (b * b);
                if (d > 1.0f)
                    continue;
                size_t i = scene.Index(x, y);
                float fH = b * 0.55f * std::sqrt(1.0f - d);
                // The angle is measured from the end of the long axis at u = -a, so the ribs fan
                // out from that point. The factor swings between 0.7 and 1.
                float fRib = bShell ? 0.85f + 0.15f * std::cos(std::atan2(v, u + a) * 14.0f) : 1.0f;
                float fMottle = 0.9f + 0.2f * Noise2(u * 0.2f, v * 0.2f, dwSeed + uint32_t(n));
                // The higher of sand and stone wins, which leaves a stone's low rim under a
                // ripple. Colour and gloss are replaced either way.
                scene.afH[i] = std::max(scene.afH[i], fH);
                scene.SetAlb(i, col[0] * fRib * fMottle, col[1] * fRib * fMottle, col[2] * fRib * fMottle);
                scene.afGloss[i] = bShell ? 0.4f : 0.25f;
            }
    }
}

void GroundBench(SScene& scene, uint32_t dwSeed)
{
    const float s = scene.fScale;
    static const float afLight[3] = { 0.74f, 0.62f, 0.45f };
    static const float afDark[3] = { 0.52f, 0.40f, 0.27f };
    static const float afGrey[3] = { 0.62f, 0.60f, 0.56f };
    // The same three sizes go to Planks and Fixings, otherwise the screws would miss their planks.
    // They are already scaled, while the radius 2.4 isn't, because Fixings multiplies that one by
    // s itself.
    const float fPlankW = 74.0f * s, fGapW = 3.2f * s, fOffset = 22.0f * s;
    Planks(scene, dwSeed, true, fPlankW, fGapW, fOffset, afLight, afDark, afGrey, 0.35f);
    Fixings(scene, true, fPlankW, fGapW, fOffset, 26.0f * s, 2.4f, true);
    Fixings(scene, true, fPlankW, fGapW, fOffset, float(scene.nW) - 26.0f * s, 2.4f, true);
}

void GroundPontoon(SScene& scene, uint32_t dwSeed)
{
    const float s = scene.fScale;
    static const float afLight[3] = { 0.66f, 0.62f, 0.56f };
    static const float afDark[3] = { 0.44f, 0.41f, 0.37f };
    static const float afGrey[3] = { 0.70f, 0.70f, 0.68f };
    const float fPlankW = 38.0f * s, fGapW = 2.8f * s, fOffset = 13.0f * s;
    // Here the planks run down the picture. Planks and Fixings must both finish before the water
    // pass, which finds the gaps by their height and paints over everything from fEdge down.
    Planks(scene, dwSeed, false, fPlankW, fGapW, fOffset, afLight, afDark, afGrey, 0.5f);
    for (float fAt : { 36.0f, 206.0f, 376.0f })
        Fixings(scene, false, fPlankW, fGapW, fOffset, fAt * s, 1.3f, false);
    // Water below the planks, seen through the gaps and past the pontoon's edge.
    const float fEdge = 301.0f * s;
    ParallelRows(scene.nH, [&](int y) {
        // First the waves and the beam's grain where the row needs them, then the pixels.
        const int w = scene.nW;
        static thread_local std::vector<float> s_afWX, s_afWY, s_afWave, s_afBU, s_afBV, s_afWood;
        for (auto* pa : { &s_afWX, &s_afWY, &s_afBU, &s_afBV })
            pa->clear();
        for (int x = 0; x < w; ++x)
        {
            // Sorts pixels into water, beam or untouched plank. The tests must match those of the
            // second pass in content and order, since nWave and nWood simply count along the
            // packed results. The height still holds the gap depth when the second pass reads it,
            // because a pixel is rewritten only after its own test.
            bool bGap = scene.afH[scene.Index(x, y)] < -8.5f * s;
            if (y >= fEdge || bGap)
            {
                s_afWX.push_back(x * 0.004f);
                // The noise changes three times as fast down the picture as across it, so the
                // waves look drawn out sideways.
                s_afWY.push_back(y * 0.012f);
            }
            else if (y - (fEdge - 9.0f * s) >= 0.0f)
            {
                s_afBU.push_back(float(x));
                s_afBV.push_back(float(y) * 2.0f);
            }
        }
        s_afWave.resize(s_afWX.size());
        FbmN(s_afWX.data(), s_afWY.data(), dwSeed + 20, s_afWave.data(), int(s_afWX.size()), 4);
        s_afWood.resize(s_afBU.size() * 3);
        // One seed serves the whole beam, so no per-pixel list is given. The two wood colours go
        // in the opposite order to the call in Planks.
        WoodColourN(s_afBU.data(), s_afBV.data(), int(s_afBU.size()), dwSeed + 40, nullptr, afDark, afLight, s_afWood.data());
        size_t nWave = 0, nWood = 0;
        for (int x = 0; x < w; ++x)
        {
            size_t i = scene.Index(x, y);
            bool bGap = scene.afH[i] < -8.5f * s;
            // Distance below the beam's upper edge. The beam fills the last 9 * s before fEdge,
            // from 292 * s to 301 * s.
            float fBeam = y - (fEdge - 9.0f * s);
            if (y >= fEdge || bGap)
            {
                float fWave = s_afWave[nWave++];
                // Open water darkens over the first 40 * s past the edge. Between the planks the
                // value is negative before clamping, so it stays 0.
                float fDeep = Clamp01((y - fEdge) / (40.0f * s));
                float r = Lerp(0.07f, 0.05f, fDeep), g = Lerp(0.24f, 0.20f, fDeep), b = Lerp(0.26f, 0.25f, fDeep);
                r += 0.04f * fWave; g += 0.05f * fWave; b += 0.05f * fWave;
                // Water between the planks lies in their shade.
                if (bGap && y < fEdge) { r *= 0.45f; g *= 0.45f; b *= 0.45f; }
                scene.SetAlb(i, r, g, b);
                scene.afH[i] = -14.0f * s + 0.8f * s * fWave;
                scene.afGloss[i] = bGap ? 0.3f : 1.6f;
                scene.afOcc[i] = bGap ? 0.6f : 1.0f;
            }
            else if (fBeam >= 0.0f)
            {
                // The edge beam across the plank ends.
                const float* afWood = &s_afWood[nWood++ * 3];
                float fIn = fBeam / (9.0f * s);
                // The beam's top is 1.2 * s high and rounds off to -1.0 * s at both long edges,
                // over 35 percent of its width on each side.
                float h = 1.2f * s - 2.2f * s * (1.0f - SmoothStep(0.0f, 0.35f, std::min(fIn, 1.0f - fIn)));
                scene.afH[i] = h;
                scene.SetAlb(i, afWood[0] * 0.8f, afWood[1] * 0.8f, afWood[2] * 0.8f);
                scene.afGloss[i] = 0.05f;
            }
        }
    });
}

// Computes each pixel from noise and hashes alone, reading nothing from the scene, so the rows are
// independent of one another.
void GroundRock(SScene& scene, uint32_t dwSeed)
{
    const float s = scene.fScale;
    ParallelRows(scene.nH, [&](int y) {
        const int w = scene.nW;
        float* afBig = ScratchRow(0, w);
        float* afMid = ScratchRow(1, w);
        float* afCrack = ScratchRow(2, w);
        float* afCrackMask = ScratchRow(3, w);
        float* afLichen = ScratchRow(4, w);
        float* afLichen2 = ScratchRow(5, w);
        FbmLine(afBig, w, 0.0008f, 0.0f, y * 0.0008f, dwSeed, 5);
        FbmLine(afMid, w, 0.004f, 0.0f, y * 0.004f, dwSeed + 1, 3);
        FbmLine(afCrack, w, 0.0011f, 3.0f, y * 0.0011f, dwSeed + 2, 3);
        FbmLine(afCrackMask, w, 0.001f, 0.0f, y * 0.001f, dwSeed + 9, 2);
        FbmLine(afLichen, w, 0.0022f, 0.0f, y * 0.0022f, dwSeed + 5, 5);
        FbmLine(afLichen2, w, 0.003f, 20.0f, y * 0.003f, dwSeed + 6, 5);
        for (int x = 0; x < w; ++x)
        {
            size_t i = scene.Index(x, y);
            float fBig = afBig[x];
            float fMid = afMid[x];
            // Thin cracks where a warped noise passes through zero.
            float fCrack = 1.0f - std::fabs(afCrack[x]);
            // A crack begins where the noise is within 0.025 of zero and is full within 0.005; a
            // noise of 0.015 gives 0.985, which is half strength. The mask removes cracks over
            // wide areas, so they come and go.
            float fCrackLine = SmoothStep(0.975f, 0.995f, fCrack) * SmoothStep(-0.2f, 0.3f, afCrackMask[x]);
            float h = (3.5f * fBig + 0.8f * fMid) * s - fCrackLine * 1.5f * s;
            // Granite: a warm grey ground with black, white and pink grains.
            float g = 0.66f + 0.06f * fBig + 0.04f * fMid;
            float r = g * 1.03f, gg = g * 1.0f, b = g * 0.95f;
            // Grains are blocks of 2 x 2 pixels, the pink ones 3 x 3. The chain below lets dark
            // win over pale and pale over pink, so a pixel gets one kind at most.
            float fGrain = Hash01(x / 2, y / 2, dwSeed + 3);
            float fGrain2 = Hash01(x / 3 + 7, y / 3 + 3, dwSeed + 4);
            if (fGrain < 0.045f) { r *= 0.38f; gg *= 0.38f; b *= 0.40f; }
            else if (fGrain > 0.965f) { r = 0.86f; gg = 0.85f; b = 0.82f; }
            else if (fGrain2 > 0.90f) { r *= 1.12f; gg *= 0.97f; b *= 0.93f; }
            float fFine = Hash01(x, y, dwSeed + 8) - 0.5f;
            r += 0.05f * fFine; gg += 0.05f * fFine; b += 0.05f * fFine;
            // Lichen in a few crusted patches.
            float fLichen = afLichen[x];
            float fLichen2 = afLichen2[x];
            // The narrow step from 0.36 to 0.40 gives this lichen a sharp, crusted edge. The
            // second kind fades in over a wide range and stops at 0.5, so it tints the stone by 30
            // percent at most.
            float fL1 = SmoothStep(0.36f, 0.40f, fLichen + 0.15f * fMid);
            float fL2 = 0.5f * SmoothStep(0.1f, 0.6f, fLichen2);
            float fDots = 0.85f + 0.3f * Hash01(x / 3, y / 3, dwSeed + 7);
            r = Lerp(r, 0.80f * fDots, fL1 * 0.8f); gg = Lerp(gg, 0.60f * fDots, fL1 * 0.8f); b = Lerp(b, 0.24f * fDots, fL1 * 0.8f);
            r = Lerp(r, 0.58f * fDots, fL2 * 0.6f); gg = Lerp(gg, 0.64f * fDots, fL2 * 0.6f); b = Lerp(b, 0.50f * fDots, fL2 * 0.6f);
            // Applied after the lichen, so a crack also darkens the growth across it, by up to 45
            // percent.
            float fDark = 1.0f - 0.45f * fCrackLine;
            scene.SetAlb(i, r * fDark, gg * fDark, b * fDark);
            // Lichen adds thickness, at most 0.75 * s where both kinds are full.
            scene.afH[i] = h + (fL1 + fL2) * 0.5f * s;
            // The limit is the one that picks the pale grains, so those shine more than the rest.
            scene.afGloss[i] = fGrain > 0.965f ? 0.35f : 0.06f;
        }
    });
}
