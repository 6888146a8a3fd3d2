// Sprite buttons, the difficulty star, the developer's emblem, the touch
// marker and the place photographs. All share one light, from the upper left.
#include "AssetGen.h"

#include <cairo.h>
#include <cstdio>

namespace
{
    // Paints small PNG sprites with cairo and with float images filled by hand. The round buttons
    // start from a lacquered disc that already carries its shadow, get an embossed glyph and then
    // a gloss over both, and end in Save, which frees the surface and writes the file. The star,
    // the touch marker and the framed photographs do without the disc and build their own base.
    // Image pixels hold premultiplied colour, so a shadow scales colour down while it raises
    // alpha. Both public functions stop at the first file that fails to write.
    const double PI = 3.14159265358979;
    const int SPRITE = 128;

    struct SDisc
    {
        double afTop[3], afBottom[3];    // body colours, lit side and far side
    };

    // Lays a blurred black disc over what the image already holds. The disc is drawn and blurred
    // in a channel of its own and blended afterwards, so the blur does not smear the image's
    // pixels.
    void SoftShadow(SImage& img, double cx, double cy, double r, double fAlpha, int nBlur)
    {
        // Coverage falls from 1 to 0 across one pixel at the radius, measured from pixel centres:
        // with r = 53.5, a centre 53 away gets 1, one 53.5 away gets 0.5 and one 54 away gets 0.
        std::vector<float> af(size_t(img.nW) * img.nH, 0.0f);
        for (int y = 0; y < img.nH; ++y)
            for (int x = 0; x < img.nW; ++x)
                af[size_t(y) * img.nW + x] = Clamp01(float(r - std::hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5));
        BoxBlurChannel(af, img.nW, img.nH, nBlur, 3);
        for (size_t i = 0; i < af.size(); ++i)
        {
            // Black over a premultiplied pixel: colour is dimmed and nothing is added to it. With
            // a = 0.5 on an opaque pixel the colour halves and alpha stays at 0.5 + 1 * 0.5 = 1.
            float a = af[i] * float(fAlpha);
            float* p = &img.af[i * 4];
            for (int k = 0; k < 3; ++k)
                p[k] *= 1.0f - a;
            p[3] = a + p[3] * (1.0f - a);
        }
    }

    // A round lacquered token with a gilt rim; the glyph is drawn on it afterwards.
    cairo_surface_t* Disc(const SDisc& disc)
    {
        // The shadow goes in first because the disc must cover its middle. Its centre lies 2 right
        // of and 3.5 below the disc's, away from the light, so it shows mostly at the lower right.
        SImage base(SPRITE, SPRITE);
        SoftShadow(base, 65.5, 66.5, 53.5, 0.55, 3);
        cairo_surface_t* pSurface = CairoFromImage(base);
        cairo_t* cr = cairo_create(pSurface);
        const double cx = 63.5, cy = 63.0, r = 56.0;
        cairo_pattern_t* pRim = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
        cairo_pattern_add_color_stop_rgb(pRim, 0.0, 0.98, 0.88, 0.52);
        cairo_pattern_add_color_stop_rgb(pRim, 0.5, 0.78, 0.60, 0.25);
        cairo_pattern_add_color_stop_rgb(pRim, 1.0, 0.42, 0.28, 0.10);
        cairo_arc(cr, cx, cy, r, 0, 2 * PI);
        cairo_set_source(cr, pRim);
        cairo_fill(cr);
        cairo_pattern_destroy(pRim);
        // The highlight sits up and to the left of the centre. The outer circle's radius, 51, is
        // just above the body's 50.5, so the body ends inside the gradient.
        cairo_pattern_t* pBody = cairo_pattern_create_radial(cx - 18, cy - 22, 4, cx, cy, r - 5);
        cairo_pattern_add_color_stop_rgb(pBody, 0.0, disc.afTop[0], disc.afTop[1], disc.afTop[2]);
        cairo_pattern_add_color_stop_rgb(pBody, 1.0, disc.afBottom[0], disc.afBottom[1], disc.afBottom[2]);
        cairo_arc(cr, cx, cy, r - 5.5, 0, 2 * PI);
        cairo_set_source(cr, pBody);
        cairo_fill(cr);
        cairo_pattern_destroy(pBody);
        // The body sits a little below the rim: a dark line along its lit edge.
        cairo_arc(cr, cx, cy, r - 6.5, 0, 2 * PI);
        cairo_set_line_width(cr, 2.0);
        cairo_pattern_t* pInner = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
        cairo_pattern_add_color_stop_rgba(pInner, 0.0, 0, 0, 0, 0.55);
        cairo_pattern_add_color_stop_rgba(pInner, 1.0, 1, 0.9, 0.6, 0.25);
        cairo_set_source(cr, pInner);
        cairo_stroke(cr);
        cairo_pattern_destroy(pInner);
        cairo_destroy(cr);
        // The surface outlives its drawing context. The caller owns it, opens a new context for
        // the glyph and finally hands it to Save.
        return pSurface;
    }

    // Comes last, so that glyph and lacquer shine together. No path may be pending, or it would
    // become part of the clip.
    void Gloss(cairo_t* cr)
    {
        const double cx = 63.5, cy = 63.0, r = 50.0;
        cairo_save(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * PI);
        cairo_clip(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - r, 0, cy);
        cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 0.22);
        cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0.0);
        cairo_save(cr);
        cairo_translate(cr, cx, cy - r * 0.45);
        cairo_scale(cr, r * 0.82, r * 0.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        // The scale is undone before the source is set, which keeps the gradient in sprite pixels:
        // white at 0.22 for y = 13, 0.11 at 38, nothing from 63 down. The ellipse reaches 65.5, so
        // its lower edge fades out unseen.
        cairo_restore(cr);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    }

    // Fills the current path as an embossed glyph: shadow, outline, gilt face.
    void GlyphFill(cairo_t* cr, const double* afLight, const double* afDark)
    {
        // The shape is needed again after the shadow's fill has consumed it. The copy is in
        // current user coordinates, so callers undo their own mirroring or scaling first;
        // otherwise the shadow offset, line width and gradient would be transformed too.
        cairo_path_t* pPath = cairo_copy_path(cr);
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, 1.8, 2.4);
        cairo_append_path(cr, pPath);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_append_path(cr, pPath);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 3.0);
        cairo_set_source_rgb(cr, 0.16, 0.09, 0.04);
        // The stroke lies 1.5 pixels to either side of the path. The face filled next hides the
        // inner half, and keeping the path lets that fill use the same shape.
        cairo_stroke_preserve(cr);
        // The gradient is fixed to the sprite, not fitted to the glyph: y = 64 is halfway from
        // light to dark in a large arrow and a small seed alike.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 28, 0, 100);
        cairo_pattern_add_color_stop_rgb(p, 0.0, afLight[0], afLight[1], afLight[2]);
        cairo_pattern_add_color_stop_rgb(p, 1.0, afDark[0], afDark[1], afDark[2]);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_path_destroy(pPath);
    }

    const double g_afGold[3] = { 1.0, 0.93, 0.45 };
    const double g_afGoldDark[3] = { 0.86, 0.64, 0.12 };
    const SDisc g_discWood = { { 0.40, 0.25, 0.13 }, { 0.13, 0.07, 0.035 } };

    // Takes over the surface: the pixels are read out before it is destroyed, and it is freed even
    // if the write then fails.
    bool Save(cairo_surface_t* pSurface, const std::string& szPath)
    {
        SImage img = ImageFromCairo(pSurface);
        cairo_surface_destroy(pSurface);
        return WritePng(img, szPath);
    }

    // Left-pointing arrow about the centre; mirrored for the right arrow.
    bool Arrow(const std::string& szPath, bool bRight)
    {
        cairo_surface_t* pSurface = Disc(g_discWood);
        cairo_t* cr = cairo_create(pSurface);
        cairo_save(cr);
        if (bRight)
        {
            // Maps x to 127 - x, which leaves the disc's centre at 63.5 and moves the tip from 26
            // to 101. The mirroring is undone before the glyph is filled, so the shadow still
            // falls to the lower right.
            cairo_translate(cr, 127.0, 0);
            cairo_scale(cr, -1, 1);
        }
        cairo_move_to(cr, 26, 63);
        cairo_line_to(cr, 62, 31);
        cairo_line_to(cr, 62, 50);
        cairo_line_to(cr, 98, 50);
        cairo_line_to(cr, 98, 76);
        cairo_line_to(cr, 62, 76);
        cairo_line_to(cr, 62, 95);
        cairo_close_path(cr);
        cairo_restore(cr);
        GlyphFill(cr, g_afGold, g_afGoldDark);
        Gloss(cr);
        cairo_destroy(cr);
        return Save(pSurface, szPath);
    }

    bool ReturnArrow(const std::string& szPath)
    {
        cairo_surface_t* pSurface = Disc(g_discWood);
        cairo_t* cr = cairo_create(pSurface);
        // A hook: down the right, round the bottom is not needed; the bend turns back to the left.
        const double cx = 70, cy = 66, r = 22, w = 12;
        cairo_new_path(cr);
        // The band is 12 wide about radius 22, so its outer edge has radius 28 and its inner edge
        // 16. With y growing downward, this arc runs from the top through the right side to the
        // bottom.
        cairo_arc(cr, cx, cy, r + w * 0.5, -PI * 0.5, PI * 0.5);
        cairo_line_to(cr, 46, cy + r + w * 0.5);
        cairo_line_to(cr, 46, cy + r - w * 0.5);
        // The inner edge must run backwards to keep the outline in one loop. A plain cairo_arc
        // would add a full turn to the end angle and go round the left side instead.
        cairo_arc_negative(cr, cx, cy, r - w * 0.5, PI * 0.5, -PI * 0.5);
        cairo_line_to(cr, 56, cy - r + w * 0.5);
        cairo_line_to(cr, 56, cy - r + w * 0.5 + 13);
        // The head is centred on the upper arm at y = 44: its tip is at x = 27 and its back
        // corners lie at y = 63 and y = 25, 13 beyond the band's edges.
        cairo_line_to(cr, 27, cy - r);
        cairo_line_to(cr, 56, cy - r - w * 0.5 - 13);
        cairo_line_to(cr, 56, cy - r - w * 0.5);
        cairo_close_path(cr);
        GlyphFill(cr, g_afGold, g_afGoldDark);
        Gloss(cr);
        cairo_destroy(cr);
        return Save(pSurface, szPath);
    }

    bool StopMark(const std::string& szPath)
    {
        const SDisc disc = { { 0.70, 0.16, 0.10 }, { 0.26, 0.035, 0.02 } };
        cairo_surface_t* pSurface = Disc(disc);
        cairo_t* cr = cairo_create(pSurface);
        // A cross of two rounded bars.
        const double cx = 63.5, cy = 63.0, l = 25, w = 8.5;
        cairo_new_path(cr);
        // Walks the outline arm by arm: out along one side, round the cap, back along the other.
        // An arm's last inner corner is the next one's first, so one starting point is enough; for
        // k = 0 it lies about 12 right of the centre.
        for (int k = 0; k < 4; ++k)
        {
            double a = PI * 0.25 + k * PI * 0.5;
            double ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
            double ax = cx + (ux * w + vx * w), ay = cy + (uy * w + vy * w);
            if (k == 0)
                cairo_move_to(cr, cx + ux * w - vx * w, cy + uy * w - vy * w);
            cairo_line_to(cr, cx + ux * l - vx * w, cy + uy * l - vy * w);
            cairo_arc(cr, cx + ux * l, cy + uy * l, w, a - PI * 0.5, a + PI * 0.5);
            cairo_line_to(cr, ax, ay);
        }
        cairo_close_path(cr);
        const double afLight[3] = { 1.0, 0.97, 0.88 }, afDark[3] = { 0.86, 0.80, 0.68 };
        GlyphFill(cr, afLight, afDark);
        Gloss(cr);
        cairo_destroy(cr);
        return Save(pSurface, szPath);
    }

    bool Star(const std::string& szPath)
    {
        SImage base(SPRITE, SPRITE);
        SoftShadow(base, 65.5, 67.5, 44.0, 0.45, 4);
        cairo_surface_t* pSurface = CairoFromImage(base);
        cairo_t* cr = cairo_create(pSurface);
        const double cx = 63.5, cy = 66.0, ro = 60.0, ri = 25.0;
        double ax[10], ay[10];
        for (int k = 0; k < 10; ++k)
        {
            // Even corners are points 60 out and odd ones notches 25 out, a tenth of a turn apart.
            // The first stands straight up, at (63.5, 6).
            double a = -PI * 0.5 + k * PI / 5.0, r = (k % 2) ? ri : ro;
            ax[k] = cx + r * std::cos(a);
            ay[k] = cy + r * std::sin(a);
        }
        cairo_move_to(cr, ax[0], ay[0]);
        for (int k = 1; k < 10; ++k)
            cairo_line_to(cr, ax[k], ay[k]);
        cairo_close_path(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 4.0);
        cairo_set_source_rgb(cr, 0.30, 0.17, 0.03);
        // The outline is stroked before the facets, which then cover its inner half and leave 2
        // pixels showing.
        cairo_stroke(cr);
        // Ten facets, each lit by how it faces the light from the upper left.
        for (int k = 0; k < 10; ++k)
        {
            int j = (k + 1) % 10;
            double mx = (ax[k] + ax[j]) * 0.5 - cx, my = (ay[k] + ay[j]) * 0.5 - cy;
            double fLen = std::hypot(mx, my);
            // Dot product of the facet's outward direction with the direction to the light,
            // (-0.62, -0.78), nearly of unit length, so t stays about within 0 to 1. The right
            // half of the top point gets t = 0.83 and the left half 0.94.
            double fFace = (-(mx / fLen) * 0.62 - (my / fLen) * 0.78);
            double t = 0.5 + 0.5 * fFace;
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, ax[k], ay[k]);
            cairo_line_to(cr, ax[j], ay[j]);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, Lerp(0.80f, 1.0f, float(t)), Lerp(0.52f, 0.95f, float(t)), Lerp(0.05f, 0.55f, float(t)));
            cairo_fill_preserve(cr);
            // A thin stroke in the facet's own colour closes the pale seams that antialiasing
            // leaves between neighbours.
            cairo_set_line_width(cr, 0.6);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        return Save(pSurface, szPath);
    }

    bool Emblem(const std::string& szPath)
    {
        const SDisc disc = { { 0.12, 0.40, 0.38 }, { 0.02, 0.13, 0.14 } };
        cairo_surface_t* pSurface = Disc(disc);
        cairo_t* cr = cairo_create(pSurface);
        const double cx = 63.5, cy = 63.0;
        // Three seeds turning about a fourth: the studio's mark.
        for (int k = 0; k < 3; ++k)
        {
            // The seeds sit at the top, lower right and lower left. Adding the same tilt to each
            // angle makes them lean alike round the centre.
            double a = -PI * 0.5 + k * 2.0 * PI / 3.0;
            cairo_save(cr);
            cairo_translate(cr, cx + 21 * std::cos(a), cy + 21 * std::sin(a));
            cairo_rotate(cr, a + PI * 0.32);
            cairo_scale(cr, 17, 10.5);
            cairo_new_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
            // The ellipse keeps its shape once added to the path; the restore is for GlyphFill,
            // whose outline would otherwise be stretched 17 by 10.5 times.
            cairo_restore(cr);
            GlyphFill(cr, g_afGold, g_afGoldDark);
        }
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, 7.5, 0, 2 * PI);
        GlyphFill(cr, g_afGold, g_afGoldDark);
        cairo_set_source_rgba(cr, 0.98, 0.88, 0.5, 0.8);
        cairo_set_line_width(cr, 1.6);
        // Radius 46 keeps the ring on the lacquer, which ends at 50.5.
        cairo_arc(cr, cx, cy, 46, 0, 2 * PI);
        cairo_stroke(cr);
        Gloss(cr);
        cairo_destroy(cr);
        return Save(pSurface, szPath);
    }

    bool Touch(const std::string& szPath)
    {
        SImage img(SPRITE, SPRITE);
        for (int y = 0; y < SPRITE; ++y)
            for (int x = 0; x < SPRITE; ++x)
            {
                float r = std::hypot(x + 0.5f - 64.0f, y + 0.5f - 64.0f);
                // A bell-shaped ring that peaks at radius 49, over a faint fill of 0.14 in the
                // middle. The last factor brings alpha to zero by 63.5, so the glow is not cut off
                // at the sprite's edge.
                float fRing = std::exp(-(r - 49.0f) * (r - 49.0f) / (2.0f * 4.5f * 4.5f));
                float fFill = 0.14f * (1.0f - SmoothStep(30.0f, 50.0f, r));
                float a = Clamp01(0.92f * fRing + fFill) * (1.0f - SmoothStep(60.0f, 63.5f, r));
                float* p = img.Px(x, y);
                // White at this alpha: in premultiplied form the colour channels equal alpha.
                p[0] = p[1] = p[2] = p[3] = a;
            }
        return WritePng(img, szPath);
    }
}

bool MakeMarks(const std::string& szDir)
{
    // The chain stops at the first failure; sprites written before it stay on disk.
    return Arrow(szDir + "/arrow.left.png", false)
        && Arrow(szDir + "/arrow.right.png", true)
        && ReturnArrow(szDir + "/arrow.return.png")
        && StopMark(szDir + "/arrow.stop.png")
        && Star(szDir + "/arrow.star.png")
        && Emblem(szDir + "/logo_dev.png")
        && Touch(szDir + "/touch.png");
}

bool MakePhotos(const std::string& szDir, const std::vector<SImage>& aBackgrounds)
{
    // A small print of the place in a dark wooden frame, 3:2 like the screen.
    const int nInW = 104, nInH = 69, nFrame = 6;
    const int nOutW = nInW + 2 * nFrame, nOutH = nInH + 2 * nFrame;
    // The frame measures 116 by 81, which gives x0 = 6 and, rounded down, y0 = 23.
    const int x0 = (SPRITE - nOutW) / 2, y0 = (SPRITE - nOutH) / 2;
    for (size_t k = 0; k < aBackgrounds.size(); ++k)
    {
        SImage img(SPRITE, SPRITE);
        std::vector<float> af(size_t(SPRITE) * SPRITE, 0.0f);
        // The shadow is the frame's rectangle moved 2 right and down. It ends before x = 124 and y
        // = 106, within the sprite, so the indices stay in range.
        for (int y = y0 + 2; y < y0 + nOutH + 2; ++y)
            for (int x = x0 + 2; x < x0 + nOutW + 2; ++x)
                af[size_t(y) * SPRITE + x] = 1.0f;
        BoxBlurChannel(af, SPRITE, SPRITE, 1, 3);
        for (size_t i = 0; i < af.size(); ++i)
            for (int c = 0; c < 4; ++c)
                img.af[i * 4 + c] = c == 3 ? 0.5f * af[i] : 0.0f;
        cairo_surface_t* pSurface = CairoFromImage(img);
        cairo_t* cr = cairo_create(pSurface);
        cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x0 + nOutW, y0 + nOutH);
        cairo_pattern_add_color_stop_rgb(p, 0.0, 0.52, 0.32, 0.16);
        cairo_pattern_add_color_stop_rgb(p, 1.0, 0.20, 0.10, 0.04);
        cairo_rectangle(cr, x0, y0, nOutW, nOutH);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // The half-pixel offset puts the gilt line on whole pixels: its left side covers 10 to 11,
        // one pixel of wood follows, and the picture starts at 12.
        cairo_rectangle(cr, x0 + nFrame - 1.5, y0 + nFrame - 1.5, nInW + 3, nInH + 3);
        cairo_set_source_rgb(cr, 0.90, 0.76, 0.38);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // The picture is added after the return from cairo, already resampled to its final size,
        // so it is laid in pixel for pixel.
        img = ImageFromCairo(pSurface);
        cairo_surface_destroy(pSurface);
        SImage view = Resample(aBackgrounds[k], nInW, nInH);
        CompositeOver(img, view, x0 + nFrame, y0 + nFrame);
        char szName[64];
        // Names count from 1 in the order of the backgrounds: the first becomes photo.1.png. An
        // empty list writes nothing and counts as success.
        std::snprintf(szName, sizeof(szName), "/photo.%d.png", int(k) + 1);
        if (!WritePng(img, szDir + szName))
            return false;
    }
    return true;
}
