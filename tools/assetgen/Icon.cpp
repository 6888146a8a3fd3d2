// The application icon: a pile of pale seeds in a cup carved into a wooden board, drawn
// afresh at every size so that the small ones stay crisp. Below 32 pixels only what reads at
// that size is kept: the board, one deep cup and three seeds.
#include "AssetGen.h"

#include <cairo.h>

namespace
{
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A carved cup: dark at its rim's top (the shadow of the rim), lighter at the bottom.
void Cup(cairo_t* cr, double cx, double cy, double r, double fLine)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
    cairo_pattern_add_color_stop_rgb(p, 0.0, 0.16, 0.08, 0.03);
    cairo_pattern_add_color_stop_rgb(p, 1.0, 0.36, 0.21, 0.10);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    // The lit lower lip of the cut.
    cairo_set_source_rgba(cr, 0.95, 0.78, 0.52, 0.9);
    cairo_set_line_width(cr, fLine);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0.15 * M_PI, 0.85 * M_PI);
    cairo_stroke(cr);
}

void Seed(cairo_t* cr, double cx, double cy, double rx, double ry, double fAngle, double fLine)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, fAngle);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - rx * 0.4, cy - ry * 0.5, 0, cx, cy, rx * 1.2);
    cairo_pattern_add_color_stop_rgb(p, 0.0, 1.0, 0.98, 0.90);
    cairo_pattern_add_color_stop_rgb(p, 1.0, 0.86, 0.76, 0.55);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 0.30, 0.18, 0.07);
    cairo_set_line_width(cr, fLine);
    cairo_stroke(cr);
}

SImage DrawIcon(int nSize)
{
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nSize, nSize);
    cairo_t* cr = cairo_create(pSurface);
    const double s = nSize;
    const bool bSmall = nSize < 32;
    // Lines keep at least a pixel's width, so the small sizes keep their outlines.
    const double fLine = s / 32.0 < 1.0 ? 1.0 : s / 32.0;

    // The board: warm wood with a darker edge, filling the square but for a thin margin.
    const double m = bSmall ? 0.5 : s * 0.04;
    RoundedRect(cr, m, s * 0.12, s - 2 * m, s * 0.76, s * 0.16);
    cairo_pattern_t* pWood = cairo_pattern_create_linear(0, s * 0.12, 0, s * 0.88);
    cairo_pattern_add_color_stop_rgb(pWood, 0.0, 0.80, 0.52, 0.26);
    cairo_pattern_add_color_stop_rgb(pWood, 1.0, 0.55, 0.33, 0.14);
    cairo_set_source(cr, pWood);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(pWood);
    cairo_set_source_rgb(cr, 0.25, 0.13, 0.05);
    cairo_set_line_width(cr, fLine);
    cairo_stroke(cr);

    if (!bSmall)
    {
        // Grain lines and the two neighbouring cups, where they can be seen.
        cairo_set_source_rgba(cr, 0.40, 0.22, 0.08, 0.35);
        cairo_set_line_width(cr, fLine * 0.6);
        for (int i = 1; i <= 3; ++i)
        {
            double y = s * (0.12 + 0.76 * i / 4.0);
            cairo_move_to(cr, s * 0.1, y);
            cairo_curve_to(cr, s * 0.35, y - s * 0.03, s * 0.65, y + s * 0.03, s * 0.9, y);
            cairo_stroke(cr);
        }
        Cup(cr, s * 0.16, s * 0.5, s * 0.075, fLine * 0.8);
        Cup(cr, s * 0.84, s * 0.5, s * 0.075, fLine * 0.8);
    }

    // The cup that holds the pile, in the middle.
    const double r = bSmall ? s * 0.36 : s * 0.27;
    Cup(cr, s * 0.5, s * 0.5, r, fLine);

    // The pile: seeds lying together, the top one last.
    struct SSeedAt
    {
        double x, y, a;
    };
    static const SSeedAt s_aSmall[] = {{-0.42, 0.22, 0.5}, {0.42, 0.22, -0.5}, {0.0, -0.22, 0.0}};
    static const SSeedAt s_aLarge[] = {{-0.45, 0.30, 0.6},  {0.05, 0.42, -0.2}, {0.50, 0.22, -0.8},
                                       {-0.25, -0.10, -0.3}, {0.30, -0.15, 0.4}, {0.0, -0.45, 0.1}};
    const SSeedAt* pSeeds = bSmall ? s_aSmall : s_aLarge;
    const int nSeeds = bSmall ? 3 : 6;
    const double rx = bSmall ? r * 0.40 : r * 0.34, ry = bSmall ? r * 0.30 : r * 0.25;
    for (int i = 0; i < nSeeds; ++i)
        Seed(cr, s * 0.5 + pSeeds[i].x * r, s * 0.5 + pSeeds[i].y * r, rx, ry, pSeeds[i].a,
             bSmall ? fLine * 0.75 : fLine * 0.6);

    cairo_destroy(cr);
    cairo_surface_flush(pSurface);
    SImage img = ImageFromCairo(pSurface);
    cairo_surface_destroy(pSurface);
    return img;
}
} // namespace

bool MakeIcons(const std::string& szDir)
{
    static const int s_anSizes[] = {16, 32, 48, 64, 128, 256};
    for (int nSize : s_anSizes)
        if (!WritePng(DrawIcon(nSize), szDir + "/kalto." + std::to_string(nSize) + ".png"))
            return false;
    return true;
}
