// kalto-assetgen: draws every picture and synthesises every sound of the game.
// Usage: kalto-assetgen <picture folder> <sound folder>
// The same build always writes the same bytes: no clock, fixed seeds.
#include "AssetGen.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <picture folder> <sound folder>\n", argv[0]);
        return 2;
    }
    const std::string szPictures = argv[1], szSounds = argv[2];
    std::vector<SImage> aPiles, aBackgrounds;
    std::string szPositions;
    bool bOk = MakeSeedPictures(szPictures, aPiles)
            && MakeBackgrounds(szPictures, aPiles, aBackgrounds, szPositions)
            && MakeMenuBackground(szPictures, aPiles)
            && MakePhotos(szPictures, aBackgrounds)
            && MakeMarks(szPictures)
            && MakeDialogPieces(szPictures)
            && MakeSounds(szSounds);
    if (bOk)
    {
        // Where each cup and store was drawn, for the tests to hold against the game's table.
        FILE* pFile = std::fopen((szPictures + "/board_positions.txt").c_str(), "wb");
        bOk = pFile && std::fwrite(szPositions.data(), 1, szPositions.size(), pFile) == szPositions.size();
        if (pFile && std::fclose(pFile) != 0)
            bOk = false;
    }
    if (!bOk)
    {
        std::fprintf(stderr, "kalto-assetgen: could not write the assets\n");
        return 1;
    }
    return 0;
}
