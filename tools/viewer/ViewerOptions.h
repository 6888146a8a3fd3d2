// The viewer's command line: a mesh file or a shape with its named parameters, --no-shadow, and
// the platform's own options (--headless, --size, --frames, --screenshot, ...).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gles/C3DObject.h"

struct SViewerOptions
{
    std::string strMesh;       // a mesh file, or empty with a shape
    uint32_t dwShapeType = 0;  // 1..9 with --shape
    SConstructParams params{}; // the shape's words
    bool bShadow = true;
    bool bShowVolume = false; // the shadow volume's edges as white lines
    std::vector<std::string> aPlatformArgs; // handed to the platform's parser
};

// 0: run; 1: --help was printed; 2: a usage error, explained in *pError (one sentence).
int ParseViewerCommandLine(int argc, char **argv, SViewerOptions *pOptions, std::string *pError);
const char *ViewerUsage();
