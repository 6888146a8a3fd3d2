// The message box pieces: a nine-piece frame and a three-piece button, each cut
// from one master picture so that neighbouring pieces meet on equal pixels,
// plus the veil behind a box and the blank copy texture.
#include "AssetGen.h"

#include <cairo.h>

namespace
{
    const double PI = 3.14159265358979;

    // Builds a path only; the caller fills or strokes it. Each corner is a quarter of a unit
    // circle under a scale by rx and ry, and cairo_arc joins one corner to the next with a
    // straight line. Restoring the matrix after each corner keeps the path but drops the scale, so
    // a later stroke has an even width. Neither radius may be zero, since cairo rejects a scale of
    // 0.
    void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double rx, double ry)
    {
        cairo_new_sub_path(cr);
        cairo_save(cr);
        cairo_translate(cr, x + w - rx, y + ry);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, -PI * 0.5, 0);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, x + w - rx, y + h - ry);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, 0, PI * 0.5);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, x + rx, y + h - ry);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, PI * 0.5, PI);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_translate(cr, x + rx, y + ry);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, PI, PI * 1.5);
        cairo_restore(cr);
        cairo_close_path(cr);
    }

    // Does no range check: the caller must keep x0 + w and y0 + h inside img.
    SImage Crop(const SImage& img, int x0, int y0, int w, int h)
    {
        SImage out(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                    out.Px(x, y)[k] = img.Px(x0 + x, y0 + y)[k];
        return out;
    }
}

// Returns false at the first picture that fails to write, leaving the earlier ones on disk. Cairo
// objects are released before any write, so the early returns leak nothing.
bool MakeDialogPieces(const std::string& szDir)
{
    // Frame: 96 x 96, cut in thirds; the corner covers the box's corner size.
    const int P = 32;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * P, 3 * P);
    cairo_t* cr = cairo_create(pSurface);
    // A soft dark edge just outside the panel.
    for (int k = 3; k >= 1; --k)
    {
        // The three shapes overlap, so the darkness adds up inwards: 0.16 at the rim, then 0.29,
        // then 0.41. Inset plus radius is 27 for all three and for the panel, below P = 32, so the
        // curves stay inside the corner pieces and the edge pieces hold straight lines.
        RoundedRect(cr, 3 - k, 3 - k, 3 * P - 6 + 2 * k, 3 * P - 6 + 2 * k, 24 + k, 24 + k);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.16);
        cairo_fill(cr);
    }
    RoundedRect(cr, 3, 3, 3 * P - 6, 3 * P - 6, 24, 24);
    // The gradient spans just the middle third, y 32 to 64. Padding keeps the top row of pieces at
    // the first colour and the bottom row at the last.
    cairo_pattern_t* pBody = cairo_pattern_create_linear(0, P, 0, 2 * P);
    cairo_pattern_add_color_stop_rgba(pBody, 0.0, 0.20, 0.12, 0.06, 0.95);
    cairo_pattern_add_color_stop_rgba(pBody, 1.0, 0.11, 0.065, 0.035, 0.95);
    cairo_pattern_set_extend(pBody, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pBody);
    cairo_fill(cr);
    cairo_pattern_destroy(pBody);
    // Gilt border, lit from the upper left.
    RoundedRect(cr, 7.5, 7.5, 3 * P - 15, 3 * P - 15, 19, 19);
    cairo_set_line_width(cr, 2.5);
    // The two equal stops at 1/3 and 2/3 hold the gold constant over the middle row, so the side
    // pieces carry no shading along their length.
    cairo_pattern_t* pGold = cairo_pattern_create_linear(0, 0, 0, 3 * P);
    cairo_pattern_add_color_stop_rgb(pGold, 0.0, 0.98, 0.86, 0.48);
    cairo_pattern_add_color_stop_rgb(pGold, 1.0 / 3, 0.86, 0.68, 0.30);
    cairo_pattern_add_color_stop_rgb(pGold, 2.0 / 3, 0.86, 0.68, 0.30);
    cairo_pattern_add_color_stop_rgb(pGold, 1.0, 0.58, 0.42, 0.16);
    cairo_set_source(cr, pGold);
    cairo_stroke(cr);
    cairo_pattern_destroy(pGold);
    cairo_destroy(cr);
    SImage frame = ImageFromCairo(pSurface);
    cairo_surface_destroy(pSurface);
    static const char* s_aszFrame[9] = { "dlg_up_left", "dlg_up", "dlg_up_right", "dlg_left", "dlg_body", "dlg_right",
                                         "dlg_bottom_left", "dlg_bottom", "dlg_bottom_right" };
    for (int k = 0; k < 9; ++k)
        if (!WritePng(Crop(frame, (k % 3) * P, (k / 3) * P, P, P), szDir + "/" + s_aszFrame[k] + ".png"))
            return false;

    // Button: 96 x 96 cut in three columns; the caps are stretched to the strip's height.
    const int BH = 96;
    pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3 * P, BH);
    cr = cairo_create(pSurface);
    // The corners end at x = 2 + 28 = 30, inside the 32 pixel caps, which leaves the middle column
    // uniform along its width.
    RoundedRect(cr, 2, 4, 3 * P - 4, BH - 8, 28, 40);
    cairo_pattern_t* pFace = cairo_pattern_create_linear(0, 4, 0, BH - 4);
    cairo_pattern_add_color_stop_rgb(pFace, 0.0, 0.62, 0.42, 0.20);
    cairo_pattern_add_color_stop_rgb(pFace, 0.5, 0.44, 0.28, 0.12);
    cairo_pattern_add_color_stop_rgb(pFace, 1.0, 0.30, 0.18, 0.07);
    cairo_set_source(cr, pFace);
    // The path is kept because the gold stroke below follows the same outline.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pFace);
    cairo_set_line_width(cr, 2.5);
    pGold = cairo_pattern_create_linear(0, 4, 0, BH - 4);
    cairo_pattern_add_color_stop_rgb(pGold, 0.0, 0.98, 0.86, 0.50);
    cairo_pattern_add_color_stop_rgb(pGold, 1.0, 0.55, 0.40, 0.15);
    cairo_set_source(cr, pGold);
    cairo_stroke(cr);
    cairo_pattern_destroy(pGold);
    // A soft sheen on the upper half.
    RoundedRect(cr, 8, 9, 3 * P - 16, BH * 0.42, 22, 24);
    // The white reaches zero at 9 + 40.32 = 49.32, the bottom of the sheen, so no hard line shows
    // there.
    cairo_pattern_t* pSheen = cairo_pattern_create_linear(0, 9, 0, 9 + BH * 0.42);
    cairo_pattern_add_color_stop_rgba(pSheen, 0.0, 1, 1, 1, 0.20);
    cairo_pattern_add_color_stop_rgba(pSheen, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, pSheen);
    cairo_fill(cr);
    cairo_pattern_destroy(pSheen);
    cairo_destroy(cr);
    SImage button = ImageFromCairo(pSurface);
    cairo_surface_destroy(pSurface);
    static const char* s_aszButton[3] = { "button_left", "button_body", "button_right" };
    for (int k = 0; k < 3; ++k)
        if (!WritePng(Crop(button, k * P, 0, P, BH), szDir + "/" + s_aszButton[k] + ".png"))
            return false;

    // The veil over the frozen screen: darker towards the corners.
    SImage veil(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Distance from the centre in half widths, taken at pixel centres. The corner pixel
            // gives about 1.39, past the 1.3 limit, so alpha runs from 0.62 to 0.84.
            float r = std::hypot((x + 0.5f - 32.0f) / 32.0f, (y + 0.5f - 32.0f) / 32.0f);
            float a = 0.62f + 0.22f * SmoothStep(0.3f, 1.3f, r);
            float* p = veil.Px(x, y);
            // The colour is stored already multiplied by alpha.
            p[0] = 0.03f * a; p[1] = 0.02f * a; p[2] = 0.015f * a; p[3] = a;
        }
    if (!WritePng(veil, szDir + "/dlg_background.png"))
        return false;
    SImage blank(16, 16);
    for (float& f : blank.af)
        f = 1.0f;
    return WritePng(blank, szDir + "/blank.png");
}
