/*
 * Builds test data for the mesh code in three forms: a filled raw mesh object, little-endian byte
 * strings for hand-made files, and real 3DS files written through lib3ds. The byte helpers build
 * on U32s, so one place sets the byte order. The two 3DS writers take the same path: create a
 * file, insert materials, fill meshes with NewMesh or SetFace, insert them, save, free. Inserting
 * hands a mesh, material or node over to the file, so the one free at the end releases them too.
 */
#include "tests/mesh/MeshFixtures.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstring>

#include "engine/mesh/C3DObjectRaw.h"

// Values follow from the vertex number, so a swapped or shifted field shows up in a comparison.
// Vertex 2 gets position 2, 2.1, 2.2 and normal -2, -1.5, -1.
void FillTwoPartMesh(C3DObjectRaw *pRaw)
{
    pRaw->Create(2, 7, 9);
    SRawMesh *m = pRaw->GetMesh();
    for (uint32_t v = 0; v < 7; ++v)
    {
        for (int k = 0; k < 3; ++k)
        {
            m->pPositions[3 * v + k] = (float)v + 0.1f * k;
            m->pNormals[3 * v + k] = 0.5f * k - (float)v;
        }
        // The largest vertex number, 6, gives 0x060C12, so the product never reaches the alpha
        // byte.
        m->pColors[v] = 0xFF000000u | (v * 0x010203u);
        m->pSpeculars[v] = 0x10000000u * v + 7;
        m->pTexCoords[2 * v] = 0.125f * v;
        m->pTexCoords[2 * v + 1] = 1.0f - 0.0625f * v;
    }
    // Indices count from the first vertex of their own block. The last three, 2 0 1, belong to the
    // second block, which starts at vertex 4, and so mean vertices 6, 4 and 5.
    const uint32_t aIndices[9] = {0, 1, 2, 3, 2, 1, 2, 0, 1};
    memcpy(m->pIndices, aIndices, sizeof(aIndices));
    m->pSubObjects[0] = {0, 0, 4, 0, 6, 4, PRIMITIVE_TRIANGLE_STRIP, CULL_CW};
    m->pSubObjects[1] = {1, 4, 3, 6, 3, 1, PRIMITIVE_TRIANGLE_LIST, CULL_CCW};
    // Block i holds i * 100 + k, so value 16 of block 1 is 116, which a test of loaded objects
    // relies on.
    for (uint32_t i = 0; i < 2; ++i)
        for (int k = 0; k < 17; ++k)
            m->pMaterials[i].afValue[k] = (float)(i * 100 + k);
}

// Shifts fix the byte order whatever the host's own is: 0x01020304 becomes 04 03 02 01. The result
// may hold zero bytes, so use its size and not its c_str length.
std::string U32s(std::initializer_list<uint32_t> a)
{
    std::string s;
    for (uint32_t v : a)
        for (int i = 0; i < 4; ++i)
            s.push_back((char)(uint8_t)(v >> (8 * i)));
    return s;
}

// Copies the bits of the float instead of converting its value: 1.0f is 0x3F800000 and comes out
// as 00 00 80 3F.
std::string F32s(std::initializer_list<float> a)
{
    std::string s;
    for (float f : a)
    {
        uint32_t v;
        memcpy(&v, &f, 4);
        s += U32s({v});
    }
    return s;
}

// Five words in this order make a header of 20 bytes.
std::string Header3DX(uint32_t dwSub, uint32_t dwVertices, uint32_t dwIndices, uint32_t dwVersion, uint32_t dwFlags)
{
    return U32s({dwSub, dwVertices, dwIndices, dwVersion, dwFlags});
}

// The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted by
// 24, would run into the sign bit.
uint32_t LE32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Works on its own copy, so one good file image can serve for many damaged ones. If the four bytes
// don't fit entirely, the text comes back unchanged; with 20 bytes, 16 is the last offset that
// takes effect.
std::string Patch32(std::string s, size_t nAt, uint32_t v)
{
    if (nAt + 4 <= s.size())
        s.replace(nAt, 4, U32s({v}));
    return s;
}

// No terminator is added; a caller that needs one must append it.
std::string Utf16(const std::string &s)
{
    std::string out;
    for (char c : s)
    {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Descriptions that differ only in punctuation collide: "a-b" and "a b" both give "a_b". The cast
// is needed because isalnum is undefined for negative char values.
std::string TestName(const char *sz)
{
    std::string s;
    for (; *sz; ++sz)
        s.push_back(isalnum((unsigned char)*sz) ? *sz : '_');
    return s;
}

namespace
{
// Takes x, y, z triples, so 15 floats make 5 points, and a leftover float or two would be dropped.
// Vertex 1 alone gets v = 0.25, which makes a changed or flipped v visible. Faces still have to be
// filled with SetFace.
Lib3dsMesh *NewMesh(const char *szName, std::initializer_list<float> points, uint32_t nFaces)
{
    Lib3dsMesh *m = lib3ds_mesh_new(szName);
    const uint32_t n = (uint32_t)points.size() / 3;
    lib3ds_mesh_new_point_list(m, n);
    lib3ds_mesh_new_texel_list(m, n);
    const float *p = points.begin();
    for (uint32_t i = 0; i < n; ++i)
    {
        memcpy(m->pointL[i].pos, p + 3 * i, 12);
        m->texelL[i][0] = 0.5f;
        m->texelL[i][1] = i == 1 ? 0.25f : 0.0f;
    }
    lib3ds_mesh_new_face_list(m, nFaces);
    return m;
}

// An empty szMaterial leaves the face without a material. The name must fit the fixed-size field
// of the face.
void SetFace(Lib3dsMesh *m, uint32_t f, const char *szMaterial, uint16_t a, uint16_t b, uint16_t c)
{
    strcpy(m->faceL[f].material, szMaterial);
    m->faceL[f].points[0] = a, m->faceL[f].points[1] = b, m->faceL[f].points[2] = c;
}

// Adds a top-level node, tied to its mesh by having the same name. The ids must differ within a
// file.
void AddObjectNode(Lib3dsFile *f, const char *szName, uint16_t wId)
{
    Lib3dsNode *n = lib3ds_node_new_object();
    strcpy(n->name, szName);
    n->node_id = wId;
    n->parent_id = LIB3DS_NO_PARENT;
    lib3ds_file_insert_node(f, n);
}
} // namespace

bool Write3dsFixture(const std::string &strPath, bool bNodes)
{
    Lib3dsFile *f = lib3ds_file_new();
    Lib3dsMaterial *red = lib3ds_material_new();
    strcpy(red->name, "m1red");
    red->diffuse[0] = 1, red->diffuse[1] = red->diffuse[2] = 0, red->diffuse[3] = 1;
    strcpy(red->texture1_map.name, "RED.TGA");
    Lib3dsMaterial *blue = lib3ds_material_new();
    strcpy(blue->name, "m2blue");
    blue->diffuse[0] = blue->diffuse[1] = 0, blue->diffuse[2] = 1, blue->diffuse[3] = 1;
    lib3ds_file_insert_material(f, red);
    lib3ds_file_insert_material(f, blue);

    // Faces 0 and 2 form the unit square. The fifth point, 5 5 5, is used only by the face without
    // a material, so whether that face was read shows in the resulting vertices.
    Lib3dsMesh *a = NewMesh("a", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5}, 3);
    SetFace(a, 0, "m1red", 0, 1, 2);
    SetFace(a, 1, "", 1, 2, 4);
    SetFace(a, 2, "m1red", 0, 2, 3);
    Lib3dsMesh *b = NewMesh("b", {10, 0, 0, 11, 0, 0, 11, 1, 0}, 1);
    SetFace(b, 0, "m2blue", 0, 1, 2);
    lib3ds_file_insert_mesh(f, a);
    lib3ds_file_insert_mesh(f, b);
    if (bNodes)
    {
        // The dummy has a real triangle in a known material and stands between "a" and "b", so
        // reading it by mistake would change the geometry.
        Lib3dsMesh *d = NewMesh("$$$DUMMY", {0, 0, 0, 1, 0, 0, 0, 1, 0}, 1);
        SetFace(d, 0, "m1red", 0, 1, 2);
        lib3ds_file_insert_mesh(f, d);
        AddObjectNode(f, "a", 0);
        AddObjectNode(f, "$$$DUMMY", 1);
        AddObjectNode(f, "b", 2);
    }
    // The result is taken before the file is freed, and the file is freed even when saving fails.
    const bool bOk = lib3ds_file_save(f, strPath.c_str()) != 0;
    lib3ds_file_free(f);
    return bOk;
}

bool Write3dsCube(const std::string &strPath, const char *szTexture)
{
    Lib3dsFile *f = lib3ds_file_new();
    Lib3dsMaterial *mat = lib3ds_material_new();
    strcpy(mat->name, "label");
    mat->diffuse[0] = mat->diffuse[1] = mat->diffuse[2] = mat->diffuse[3] = 1;
    strcpy(mat->texture1_map.name, szTexture);
    lib3ds_file_insert_material(f, mat);
    // Face by face as a 3DS author makes them (right-handed, z up): the outward normal and the
    // picture's up; right = up x normal, seen from outside.
    const int aFaces[6][2][3] = {{{0, -1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}},  {{1, 0, 0}, {0, 0, 1}},
                                 {{-1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, -1}, {0, -1, 0}}};
    // Cube corners are not shared between faces, because each face needs its own texture
    // coordinates: 6 * 4 = 24 points and 6 * 2 = 12 triangles.
    Lib3dsMesh *m = lib3ds_mesh_new("cube");
    lib3ds_mesh_new_point_list(m, 24);
    lib3ds_mesh_new_texel_list(m, 24);
    lib3ds_mesh_new_face_list(m, 12);
    for (int q = 0; q < 6; ++q)
    {
        const int *n = aFaces[q][0], *u = aFaces[q][1];
        // This is up x normal. For the front face, up 0 0 1 and normal 0 -1 0 give right 1 0 0, so
        // its first corner is -1 -1 -1 and its third 1 -1 1.
        const int r[3] = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2], u[0] * n[1] - u[1] * n[0]};
        // Corners bottom left, bottom right, top right, top left as the picture is seen.
        const int aCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c)
        {
            for (int k = 0; k < 3; ++k)
                m->pointL[4 * q + c].pos[k] = (float)(n[k] + aCorner[c][0] * r[k] + aCorner[c][1] * u[k]);
            m->texelL[4 * q + c][0] = aCorner[c][0] < 0 ? 0.0f : 1.0f;
            m->texelL[4 * q + c][1] = aCorner[c][1] < 0 ? 0.0f : 1.0f;
        }
        // Face q owns points 4q to 4q + 3 and triangles 2q and 2q + 1, split along the diagonal
        // from bottom left to top right. Keeping this corner order keeps the winding: for q = 5
        // the triangles are 20 21 22 and 20 22 23.
        const uint16_t b = (uint16_t)(4 * q);
        SetFace(m, 2 * q, "label", b, (uint16_t)(b + 1), (uint16_t)(b + 2));
        SetFace(m, 2 * q + 1, "label", b, (uint16_t)(b + 2), (uint16_t)(b + 3));
    }
    lib3ds_file_insert_mesh(f, m);
    const bool bOk = lib3ds_file_save(f, strPath.c_str()) != 0;
    lib3ds_file_free(f);
    return bOk;
}
