// Small meshes and file pieces for the mesh tests, made at test time.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

class C3DObjectRaw;

// Two blocks: a triangle strip of 4 vertices and 6 indices (cull 1) and a triangle list of 3
// vertices and 3 indices (cull 2), every vertex part and material value distinct.
void FillTwoPartMesh(C3DObjectRaw *pRaw);

std::string U32s(std::initializer_list<uint32_t> a);
std::string F32s(std::initializer_list<float> a);
std::string Header3DX(uint32_t dwSub, uint32_t dwVertices, uint32_t dwIndices, uint32_t dwVersion, uint32_t dwFlags);
uint32_t LE32(const uint8_t *p);
std::string Patch32(std::string s, size_t nAt, uint32_t v);
// ASCII as UTF-16 little-endian.
std::string Utf16(const std::string &s);
// A case description as a test name: letters and digits, the rest as '_'.
std::string TestName(const char *sz);

// A 3DS file with materials "m1red" (texture RED.TGA) and "m2blue", mesh "a" (two red faces and one
// without material) and mesh "b" (one blue face). With nodes: object nodes for "a" and "b" and a
// "$$$DUMMY" node with a mesh of that name, which must not be read.
bool Write3dsFixture(const std::string &strPath, bool bNodes);

// A 3DS cube from -1 to 1 of one material "label" with the texture szTexture: every face shows the
// whole picture, upright and unmirrored seen from outside in the file's right-handed z-up space
// (the four sides with the picture's top along +z, the front one facing -y), faces wound
// counter-clockwise seen from outside, v = 0 at the picture's bottom as 3DS files have it.
bool Write3dsCube(const std::string &strPath, const char *szTexture);
