// The title picture: the board set for a new game on a painted cloth, the
// centre column in shade for the menu's texts, a pale hem for the version.
#include "Scene.h"

#include "game/KaltoPlaces.h"

#include <cairo.h>

namespace
{
    // Builds the title picture in two stages and writes it as a JPEG. First a scene of colour,
    // height and gloss is filled, cloth before board, and lit into an image. Then cairo lays seed
    // piles on that image, and a last pass darkens the menu column and the corners. Three scales
    // meet here: scene pixels, picture pixels at half that scale, and menu units of two picture
    // pixels. The cloth must come first, since it sets the surface values outright.
    const double PI = 3.14159265358979;

    // Hand-painted motifs in bands across the cloth (mask: alpha 1 where painted).
    cairo_surface_t* PaintMotifs(int w, int h, float s)
    {
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(pSurface);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Bands are 46 units high and start at 30, just below the hem and its dark edge, which end
        // at 28. Four patterns take turns, so the design repeats after 184 units.
        const double fBand = 46.0 * s;
        int nBand = 0;
        for (double y0 = 30.0 * s; y0 < h; y0 += fBand, ++nBand)
        {
            cairo_set_line_width(cr, 2.2 * s);
            cairo_move_to(cr, 0, y0);
            cairo_line_to(cr, w, y0);
            cairo_stroke(cr);
            double yc = y0 + fBand * 0.5;
            switch (nBand % 4)
            {
            case 0:    // zigzag
                cairo_set_line_width(cr, 2.6 * s);
                for (double x = -10 * s; x < w + 20 * s; x += 20 * s)
                {
                    // The stroke before left the path empty, so the first line_to only sets the
                    // starting point. Later ones join on, which makes one unbroken zigzag that
                    // begins and ends outside the cloth.
                    cairo_line_to(cr, x, yc - 11 * s);
                    cairo_line_to(cr, x + 10 * s, yc + 11 * s);
                }
                cairo_stroke(cr);
                break;
            case 1:    // rows of dots
                for (double x = 8 * s; x < w; x += 16 * s)
                    for (int r = -1; r <= 1; r += 2)
                    {
                        // The lower row is shifted by 8, half the spacing of 16, so its dots fall
                        // between those above.
                        cairo_arc(cr, x + (r > 0 ? 8 * s : 0), yc + r * 8 * s, 2.8 * s, 0, 2 * PI);
                        cairo_fill(cr);
                    }
                break;
            case 2:    // diamonds with a dot inside
                cairo_set_line_width(cr, 2.2 * s);
                for (double x = 14 * s; x < w; x += 34 * s)
                {
                    cairo_move_to(cr, x, yc - 14 * s);
                    cairo_line_to(cr, x + 13 * s, yc);
                    cairo_line_to(cr, x, yc + 14 * s);
                    cairo_line_to(cr, x - 13 * s, yc);
                    cairo_close_path(cr);
                    cairo_stroke(cr);
                    cairo_arc(cr, x, yc, 3 * s, 0, 2 * PI);
                    cairo_fill(cr);
                }
                break;
            default:   // crossed hatches
                cairo_set_line_width(cr, 1.8 * s);
                for (double x = 0; x < w; x += 26 * s)
                {
                    cairo_move_to(cr, x, yc - 12 * s); cairo_line_to(cr, x + 12 * s, yc + 12 * s);
                    cairo_move_to(cr, x + 12 * s, yc - 12 * s); cairo_line_to(cr, x, yc + 12 * s);
                }
                cairo_stroke(cr);
                break;
            }
        }
        cairo_destroy(cr);
        // Drawing must have reached the pixel memory before the rows are read from it.
        cairo_surface_flush(pSurface);
        return pSurface;
    }
}

void GroundCloth(SScene& scene, uint32_t dwSeed)
{
    const float s = scene.fScale;
    cairo_surface_t* pMotifs = PaintMotifs(scene.nW, scene.nH, s);
    const float fHem = 26.0f * s;
    // The lambda borrows locals by reference and reads the motif surface, so the rows must be
    // finished before that surface is destroyed below.
    ParallelRows(scene.nH, [&](int y) {
        const int w = scene.nW;
        float* afDye = ScratchRow(0, w);
        float* afRough = ScratchRow(1, w);
        float* afFold = ScratchRow(2, w);
        FbmLine(afDye, w, 0.002f, 0.0f, y * 0.002f, dwSeed, 4);
        FbmLine(afRough, w, 0.03f, 0.0f, y * 0.03f, dwSeed + 1, 2);
        FbmLine(afFold, w, 0.0009f, 0.0f, y * 0.0016f, dwSeed + 2, 3);
        // A fourth scratch slot, since the three noise rows are still in use; this one holds four
        // channels per pixel.
        float* afMotifs = ScratchRow(3, w * 4);
        CairoRow(pMotifs, y, afMotifs);
        for (int x = 0; x < w; ++x)
        {
            size_t i = scene.Index(x, y);
            // Woven threads, a little irregular; dye soaked unevenly.
            float fWarp = 0.5f + 0.5f * std::sin(x * 2.0f * 3.14159f / (1.1f * s));
            float fWeft = 0.5f + 0.5f * std::sin(y * 2.0f * 3.14159f / (1.1f * s));
            // Threads alternate like a chequerboard, warp on odd squares and weft on even ones,
            // with brightness between 0.93 and 1. The scale must be large enough for 1.1 * s to
            // reach 1, as its whole part divides x and y.
            float fWeave = 0.93f + 0.07f * ((x / int(1.1f * s) + y / int(1.1f * s)) % 2 ? fWarp : fWeft);
            float fDye = afDye[x];
            float fPaint = afMotifs[size_t(x) * 4 + 3];
            float fRough = afRough[x];
            // Roughness wears the paint: at -0.5 full paint drops to 0.85 and the cloth shows
            // through, while from -0.125 upward it stays solid.
            fPaint = Clamp01(fPaint * (1.05f + 0.4f * fRough));
            float afCloth[3] = { 0.50f + 0.05f * fDye, 0.17f + 0.03f * fDye, 0.08f + 0.02f * fDye };
            float afPaint[3] = { 0.90f, 0.80f, 0.60f };
            if (y < fHem)
            {
                // The pale hem along the top, with a dark stitched line.
                afCloth[0] = 0.86f + 0.03f * fDye; afCloth[1] = 0.78f + 0.03f * fDye; afCloth[2] = 0.60f + 0.02f * fDye;
                float d = std::fabs(y - fHem * 0.62f);
                fPaint = (d < 0.9f * s && (x / int(4 * s)) % 2) ? 1.0f : 0.0f;
                afPaint[0] = 0.20f; afPaint[1] = 0.12f; afPaint[2] = 0.07f;
            }
            else if (y < fHem + 2.0f * s)
            {
                afCloth[0] = 0.15f; afCloth[1] = 0.08f; afCloth[2] = 0.05f;
                fPaint = 0.0f;
            }
            float r = Lerp(afCloth[0], afPaint[0], fPaint) * fWeave;
            float g = Lerp(afCloth[1], afPaint[1], fPaint) * fWeave;
            float b = Lerp(afCloth[2], afPaint[2], fPaint) * fWeave;
            scene.SetAlb(i, r, g, b);
            // Soft folds of the cloth.
            scene.afH[i] = 6.0f * s * afFold[x] + 0.25f * s * fWeave;
            scene.afGloss[i] = 0.02f;
        }
    });
    cairo_surface_destroy(pMotifs);
}

bool MakeMenuBackground(const std::string& szDir, const std::vector<SImage>& aPiles)
{
    SScene scene(SCENE_W, SCENE_H, float(SCENE_SCALE));
    GroundCloth(scene, 77u);
    StepTime("  title: cloth");
    // The first place's board, turned steeply and set on the left of the picture.
    SBoardLayout layout = LayoutForPlace(0);
    float cx = 0, cy = 0;
    // Averages the cup positions to find the pivot; dividing by 12 relies on the layout having
    // twelve cups.
    for (const SCup& cup : layout.aCups) { cx += cup.fX / 12; cy += cup.fY / 12; }
    // About 54 degrees anticlockwise on the screen: a cup 100 right of the pivot ends up 58 right
    // of it and 81 above.
    const float fTurn = -0.95f, ca = std::cos(fTurn), sa = std::sin(fTurn);
    const float tx = 88.0f * SCENE_SCALE, ty = 176.0f * SCENE_SCALE;
    auto move = [&](SCup& cup) {
        // Both offsets are taken before either coordinate is overwritten, as each new one needs
        // both. The cup's size is left alone.
        float dx = cup.fX - cx, dy = cup.fY - cy;
        cup.fX = tx + dx * ca - dy * sa;
        cup.fY = ty + dx * sa + dy * ca;
    };
    for (SCup& cup : layout.aCups)
        move(cup);
    // One bowl, on the right; the other lies off the picture.
    layout.aStores[0] = { 414.0f * SCENE_SCALE, 196.0f * SCENE_SCALE, 44.0f * SCENE_SCALE };
    layout.aStores[1] = { -1000.0f, -1000.0f, 10.0f };
    layout.dwSeed = 1000u;
    AddBoard(scene, layout);
    StepTime("  title: board");
    SLight light = LightForPlace(0);
    // The same upper-left direction that lights the star's facets. Whatever is not set here stays
    // as the first place has it.
    light.fDirX = -0.62f; light.fDirY = -0.78f;
    light.fTanElev = 2.4f;
    light.fShadow = 0.42f;
    SImage img = LightScene(scene, light);
    StepTime("  title: lit");

    // Four seeds in every cup, as a new game starts, and a few in the bowl.
    cairo_surface_t* pSurface = CairoFromImage(img);
    cairo_t* cr = cairo_create(pSurface);
    // A fixed seed makes the picture repeatable. Each pile draws one angle, so adding or
    // reordering piles turns the later ones differently.
    CRand rnd(31);
    auto pile = [&](const SImage& src, float x, float y, float fSize) {
        cairo_surface_t* pPile = CairoFromImage(src);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rnd.Range(0.0f, 6.2831853f));
        cairo_scale(cr, fSize / src.nW, fSize / src.nH);
        // Set after the transforms and shifted by half the source size, so the pile's middle lands
        // on (x, y) and it turns about that point. The filter belongs to this source and has to
        // follow it.
        cairo_set_source_surface(cr, pPile, -src.nW * 0.5, -src.nH * 0.5);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(pPile);
    };
    const float fHalf = 0.5f;   // scene pixels to picture pixels
    // The piles must include index 11, used for the bowl; index 3 is the one with four seeds.
    for (const SCup& cup : layout.aCups)
        pile(aPiles[3], cup.fX * fHalf, cup.fY * fHalf, 108.0f);
    pile(aPiles[11], layout.aStores[0].fX * fHalf, layout.aStores[0].fY * fHalf, 108.0f);
    // Two loose piles given in menu units, doubled to picture pixels.
    pile(aPiles[1], 384.0f * 2, 252.0f * 2, 108.0f);
    pile(aPiles[0], 452.0f * 2, 120.0f * 2, 108.0f);
    cairo_destroy(cr);
    img = ImageFromCairo(pSurface);
    cairo_surface_destroy(pSurface);

    // Shade the centre column where the yellow menu texts lie.
    for (int y = 0; y < img.nH; ++y)
        for (int x = 0; x < img.nW; ++x)
        {
            float lx = x * 0.5f;
            // Full shade from 168 to 312 units, fading out over 56 on either side. Coming after
            // the piles, it darkens seeds and board alike.
            float fBand = SmoothStep(112.0f, 168.0f, lx) * (1.0f - SmoothStep(312.0f, 368.0f, lx));
            // Distance is 0 at the centre, 1 at the middle of an edge and 1.41 in a corner, so
            // edges keep about 0.80 of their light and corners 0.75.
            float fVign = 1.0f - 0.25f * SmoothStep(0.5f, 1.2f, std::hypot((x - img.nW * 0.5f) / (img.nW * 0.5f), (y - img.nH * 0.5f) / (img.nH * 0.5f)));
            // In the middle of the picture the column keeps 0.38 of its brightness.
            float f = (1.0f - 0.62f * fBand) * fVign;
            float* p = img.Px(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] *= f;
        }
    bool bOk = WriteJpeg(img, szDir + "/menuground.jpg", 90);
    StepTime("  title: piles, shade, written");
    return bOk;
}
