// kalto-assetgen: draws every picture and synthesises every sound of the game.
// Usage: kalto-assetgen <picture folder> <sound folder>
//        kalto-assetgen --icons <folder>    (the application icon at every size)
// The same build always writes the same bytes: no clock, fixed seeds.
#include "AssetGen.h"

#include "game/KaltoPlaces.h"
#include "platform/PlatformFiles.h"

#include <cstdio>
#include <malloc.h>

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--icons")
    {
        if (MakeIcons(argv[2]))
            return 0;
        std::fprintf(stderr, "kalto-assetgen: could not write the icons into %s\n", argv[2]);
        return 1;
    }
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <picture folder> <sound folder>\n       %s --icons <folder>\n", argv[0], argv[0]);
        return 2;
    }
    const std::string szPictures = argv[1], szSounds = argv[2];
    // The scenes' large buffers come and go: keep freed memory for the next one
    // instead of handing it back and faulting it in again.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
    // Five places of the game; each picture is independent of the others but for
    // the title (it shows the piles) and the photographs (they show the places).
    const int nPlaces = KALTO_PLACE_COUNT;
    std::vector<SImage> aPiles, aBackgrounds(nPlaces);
    std::vector<std::string> aszPositions(nPlaces);
    auto timed = [](const char* szName, std::function<bool()> fn) {
        return [szName, fn]() {
            StepTime(nullptr);
            bool b = fn();
            StepTime("%s", szName);
            return b;
        };
    };
    std::vector<std::function<bool()>> aTasks;
    aTasks.push_back(timed("title", [&]() {
        return MakeSeedPictures(szPictures, aPiles) && MakeMenuBackground(szPictures, aPiles);
    }));
    for (int nPlace = 0; nPlace < nPlaces; ++nPlace)
        aTasks.push_back([&, nPlace]() {
            return MakeBackground(szPictures, nPlace, aBackgrounds[size_t(nPlace)], aszPositions[size_t(nPlace)]);
        });
    aTasks.push_back(timed("marks", [&]() { return MakeMarks(szPictures); }));
    aTasks.push_back(timed("dialog pieces", [&]() { return MakeDialogPieces(szPictures); }));
    aTasks.push_back(timed("sounds", [&]() { return MakeSounds(szSounds); }));
    aTasks.push_back(timed("music", [&]() { return MakeMusic(szSounds); }));
    bool bOk = ParallelTasks(aTasks) && timed("photographs", [&]() { return MakePhotos(szPictures, aBackgrounds); })();
    std::string szPositions = "# kind place index x y radius (logical portrait points)\n";
    for (const std::string& sz : aszPositions)
        szPositions += sz;
    if (bOk)
    {
        // Where each cup and store was drawn, for the tests to hold against the game's table.
        bOk = PlatformWriteFile((szPictures + "/board_positions.txt").c_str(), szPositions.data(), szPositions.size(),
                                nullptr, true);
    }
    if (!bOk)
    {
        std::fprintf(stderr, "kalto-assetgen: could not write the assets\n");
        return 1;
    }
    return 0;
}
