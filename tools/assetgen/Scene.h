// A lit height field: the grounds and the carved board are written into it as
// height, colour and gloss, then lit once by the place's sun.
#pragma once

#include "AssetGen.h"

struct SLight
{
    float fDirX = -0.7f, fDirY = -0.7f;  // towards the sun, in the picture plane (y down)
    float fTanElev = 2.0f;               // height gained per pixel travelled towards the sun
    float fShadow = 0.4f;                // how much a full shadow darkens a flat surface
    float afSun[3] = { 1.0f, 0.98f, 0.93f };
    float afSky[3] = { 0.95f, 0.98f, 1.05f };
};

struct SScene
{
    int nW, nH;
    float fScale;                        // pixels per logical point
    std::vector<float> afH;              // height in pixels
    std::vector<float> afAlb;            // RGB albedo
    std::vector<float> afGloss;          // specular strength
    std::vector<float> afOcc;            // painted occlusion, 1 = none
    std::vector<float> afCover;          // how much of the pixel the board or a bowl covers

    SScene(int w, int h, float s)
        : nW(w), nH(h), fScale(s), afH(size_t(w) * h, 0.0f), afAlb(size_t(w) * h * 3, 0.5f),
          afGloss(size_t(w) * h, 0.0f), afOcc(size_t(w) * h, 1.0f), afCover(size_t(w) * h, 0.0f) {}
    size_t Index(int x, int y) const { return size_t(y) * nW + x; }
    void SetAlb(size_t i, float r, float g, float b) { afAlb[i * 3] = r; afAlb[i * 3 + 1] = g; afAlb[i * 3 + 2] = b; }
};

struct SCup
{
    float fX, fY, fR;                    // scene pixels
};

// The board as drawn: twelve cups in play order and the two stores.
struct SBoardLayout
{
    SCup aCups[12];
    SCup aStores[2];
    float fMargin;                       // board edge beyond the cup centres' hull
    uint32_t dwSeed;
};

// Scene size of every background: twice the final picture, averaged down.
enum { SCENE_W = 1920, SCENE_H = 1280, SCENE_SCALE = 4 };

SBoardLayout LayoutForPlace(int nPlace);
void AddBoard(SScene& scene, const SBoardLayout& layout);
// The lit scene, averaged down to the picture (half the scene's size).
SImage LightScene(const SScene& scene, const SLight& light);
SLight LightForPlace(int nPlace);

// Grounds, written before the board.
void GroundGrass(SScene& scene, uint32_t dwSeed);
void GroundSand(SScene& scene, uint32_t dwSeed);
void GroundBench(SScene& scene, uint32_t dwSeed);
void GroundPontoon(SScene& scene, uint32_t dwSeed);
void GroundRock(SScene& scene, uint32_t dwSeed);
void GroundCloth(SScene& scene, uint32_t dwSeed);

// Wood of n points (pu[i], pv[i]) along and across the grain, seed dwSeed or pSeed[i];
// pOut receives n RGB triples.
void WoodColourN(const float* pu, const float* pv, int n, uint32_t dwSeed, const uint32_t* pSeed,
                 const float* afLight, const float* afDark, float* pOut);
