// What the mesh and shape subcommands share: the printed form of a loaded geometry.
#pragma once
#include <string>

class C3DObjectRaw;

// "SUBOBJECTS VERTICES INDICES", then one line per sub-object:
// "ID BASE VERTICES START INDICES PRIMITIVES TYPE CULL TEXTURE" (texture "-" when none).
void PrintGeometry(const C3DObjectRaw &raw);
// A command-line argument (UTF-8, a byte that is not UTF-8 standing for itself) as a wide path.
std::wstring WidenArgument(const char *sz);
// Writes the geometry as 3DX; false with the cause in *pError.
bool SaveGeometry(C3DObjectRaw &raw, const char *szOut, std::string *pError);
