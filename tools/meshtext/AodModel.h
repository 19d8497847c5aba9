#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A static mesh definition as the .aod text states it, in the file's coordinates (the game's loader negates y of
// everything positional and stores texture v as 1 - v): materials and a tree of objects with their lists, faces,
// patch faces, slots, lights, boxes, animation keys and skinning weights. WriteAod turns it into the text.
struct AodVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct AodUV
{
    float u = 0.0f;
    float v = 0.0f;
};

// A plain triangle; without texture coordinates it is written in the seven-number form.
struct AodFace
{
    std::array<int32_t, 3> positions{};
    std::array<int32_t, 3> uvs{-1, -1, -1};
    std::array<int32_t, 3> normals{};
    int32_t material = 0;
    int32_t flags = 0;
};

// A curved face: corners (3 or 4) and two control points per edge, with their texture coordinates.
struct AodPatch
{
    int32_t corners = 4;
    std::array<int32_t, 4> positions{};
    std::array<int32_t, 4> uvs{};
    std::array<int32_t, 8> edges{};
    std::array<int32_t, 8> edgeUVs{};
    int32_t material = 0;
    int32_t flags = 0;
};

struct AodBox
{
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;
    std::array<int32_t, 4> walls{}; // the four wall flags
};

struct AodKey
{
    enum Kind
    {
        Translation,
        Rotation, // axis x, y, z and an angle in radians
        Scale,
    };
    Kind kind = Translation;
    int32_t frame = 0;
    std::array<float, 4> values{};
};

struct AodObject
{
    std::string name;
    bool hasPosition = false;
    AodVector position;
    float barrel = 0.0f;
    bool viewerFaced = false;
    bool rotor = false;
    std::vector<AodVector> vertices;
    std::vector<AodUV> uvs;
    std::vector<AodVector> normals;
    std::vector<AodFace> faces;
    std::vector<AodPatch> patches;
    // Lines of the "Slots" and "Lights" blocks after their keyword ("BC1,0,0,1,1,0,1,30"; "Omni Lamp,0,0,2,...").
    std::vector<std::string> slots;
    std::vector<std::string> lights;
    std::vector<AodBox> boxes;
    bool animated = false;
    int32_t track = 0;
    int32_t frames = 0;
    std::vector<AodKey> keys;
    bool skinned = false;
    std::vector<std::pair<int32_t, float>> weights; // root vertex and weight
    std::vector<AodObject> children;
};

struct AodModel
{
    int32_t version = 133; // 0 writes no header: the older syntaxes
    std::vector<std::string> materials;
    AodObject root;
};

// The .aod text of a model, lines ending in CR LF; numbers are written so that they read back exactly.
std::string WriteAod(const AodModel& model);
// A float as the text writes it: the shortest form that reads back to the same value.
std::string AodNumber(float value);
