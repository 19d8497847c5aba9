#include "tools/meshtext/DemoMeshes.h"

#include "graphics/resources/TexFileWriter.h"
#include "tools/meshtext/MeshGenerators.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace
{

constexpr int32_t TextureSide = 64;

std::string Number(float value)
{
    return AodNumber(value);
}

// A slot line of the newer syntax at a position of the game (y as the game stores it, in cells): the file has y
// the other way. Kinds with a target point aim at (tx, ty).
std::string Slot(const std::string& name, float x, float y, float z)
{
    return name + "," + Number(x) + "," + Number(-y) + "," + Number(z);
}

std::string AimedSlot(const std::string& name, float x, float y, float z, float tx, float ty, float tz)
{
    return Slot(name, x, y, z) + "," + Number(tx) + "," + Number(-ty) + "," + Number(tz);
}

AodKey Rotation(int32_t frame, float ax, float ay, float az, float angle)
{
    return {AodKey::Rotation, frame, {ax, ay, az, angle}};
}

// A leg that swings about x through a walking cycle of eight frames, starting forwards or backwards.
AodObject Leg(const char* name, float x, float swing, int32_t material)
{
    AodObject leg;
    leg.name = name;
    leg.hasPosition = true;
    leg.position = {x, 0.0f, 0.45f};
    AddBoxGeometry(leg, -0.06f, -0.06f, -0.45f, 0.06f, 0.06f, 0.0f, material);
    leg.animated = true;
    leg.track = 0;
    leg.frames = 8;
    leg.keys = {Rotation(0, 1, 0, 0, 0), Rotation(2, 1, 0, 0, swing), Rotation(6, 1, 0, 0, -2.0f * swing),
                Rotation(8, 1, 0, 0, swing)};
    return leg;
}

// The foot soldier's body: legs, body and head; height 1 cell.
AodModel Soldier(bool walking)
{
    AodModel model;
    model.materials = {"DemoCloth.tex", "DemoSkin.tex"};
    AodObject& root = model.root;
    root.name = "Soldier";
    AddBoxGeometry(root, -0.16f, -0.1f, 0.45f, 0.16f, 0.1f, 0.8f, 0);
    AddBoxGeometry(root, -0.08f, -0.08f, 0.8f, 0.08f, 0.08f, 1.0f, 1);
    AodObject left = Leg("LeftLeg", -0.08f, 0.4f, 0);
    AodObject right = Leg("RightLeg", 0.08f, -0.4f, 0);
    if (!walking)
    {
        left.animated = false;
        right.animated = false;
    }
    root.children = {left, right};
    root.slots = {Slot("MI1", 0.0f, 0.0f, 0.78125f), Slot("CE", 0.0f, 0.0f, 0.5f)};
    return model;
}

// The footprint of a building of cells x cells: one box a cell, counted from the first cell of its pattern, as high
// as the building.
void AddFootprint(AodObject& root, int32_t cells, float height)
{
    for (int32_t x = 0; x < cells; ++x)
    {
        for (int32_t y = 0; y < cells; ++y)
            root.boxes.push_back({static_cast<float>(x), -static_cast<float>(y), height, {1, 1, 1, 1}});
    }
}

// The hall on 2 x 2 cells, modelled over the cells (0..2, 0..2) of the game's coordinates; the loader moves it by
// half a cell onto the cell grid.
AodModel Hall(float height)
{
    AodModel model;
    model.materials = {"DemoStone.tex", "DemoWood.tex"};
    AodObject& root = model.root;
    root.name = "Hall";
    AddBoxGeometry(root, 0.1f, 0.1f, 0.0f, 1.9f, 1.9f, height * 0.7f, 0);
    AddBoxGeometry(root, 0.0f, 0.0f, height * 0.7f, 2.0f, 2.0f, height, 1);
    AddBoxGeometry(root, 0.8f, 1.85f, 0.0f, 1.2f, 2.0f, 0.6f, 1);
    AddFootprint(root, 2, height);
    // Entrance and exit in front (growing y), facing outwards; the centre and the top. Positions count from the
    // corner of the first cell, which ends half a cell from the mesh's origin.
    root.slots = {AimedSlot("PR", 1.0f, 2.2f, 0.0f, 0.0f, 2.2f, 0.0f),
                  AimedSlot("MV", 1.0f, 2.4f, 0.0f, 0.0f, 2.4f, 0.0f), Slot("CE", 0.5f, 0.5f, height / 2.0f),
                  AimedSlot("MI1", 0.5f, 0.5f, height, 1.5f, 0.5f, height)};
    // A lamp over the door.
    root.lights = {"Omni Lamp," + Number(1.0f) + "," + Number(-2.1f) + "," + Number(0.8f) + ",0.45,0.36,0.22,3"};
    return model;
}

// A watch tower on 2 x 2 cells with two platforms, modelled like the hall over the cells (0..2, 0..2). Each platform
// is a sub-object of its own that carries a turret: the west one attachment group 0 (slot 8), the east one group 1
// (slot 9), so that a building shows the turrets of its set on them.
AodModel Tower()
{
    constexpr float Height = 2.0f;
    AodModel model;
    model.materials = {"DemoStone.tex", "DemoWood.tex"};
    AodObject& root = model.root;
    root.name = "Tower";
    AddBoxGeometry(root, 0.2f, 0.2f, 0.0f, 1.8f, 1.8f, Height, 0);
    AddFootprint(root, 2, Height);
    root.slots = {Slot("CE", 0.5f, 0.5f, Height / 2.0f)};
    const char* names[2] = {"WestPlatform", "EastPlatform"};
    const char* slots[2] = {"MI1", "MI2"};
    for (int32_t i = 0; i < 2; ++i)
    {
        AodObject platform;
        platform.name = names[i];
        const float x0 = i == 0 ? 0.0f : 1.0f;
        AddBoxGeometry(platform, x0, 0.5f, Height, x0 + 1.0f, 1.5f, Height + 0.15f, 1);
        platform.slots = {Slot(slots[i], x0, 0.5f, Height + 0.15f)};
        root.children.push_back(platform);
    }
    return model;
}

// A turret for the tower's platforms: a round base and a barrel ahead along y.
AodModel Turret()
{
    AodModel model;
    model.materials = {"DemoMetal.tex"};
    AodObject& root = model.root;
    root.name = "Turret";
    AddCylinderGeometry(root, 0.0f, 0.0f, 0.25f, 0.0f, 0.2f, 10, 0);
    AddBoxGeometry(root, -0.04f, 0.0f, 0.08f, 0.04f, 0.5f, 0.14f, 0);
    return model;
}

// The factory on 3 x 3 cells around its own cell, modelled over the cells (-1..2) of the game's coordinates (the
// loader moves it by half a cell, so its middle cell is the object's). A door of four frames in front, units
// entering on its left and leaving on its right, facing outwards; the centre at half its height.
AodModel Factory()
{
    constexpr float Height = 3.0f;
    AodModel model;
    model.materials = {"DemoStone.tex", "DemoWood.tex"};
    AodObject& root = model.root;
    root.name = "Factory";
    AddBoxGeometry(root, -0.9f, -0.9f, 0.0f, 1.9f, 1.9f, Height * 0.6f, 0);
    AddBoxGeometry(root, -1.0f, -1.0f, Height * 0.6f, 2.0f, 2.0f, Height * 0.75f, 1);
    AddBoxGeometry(root, -0.5f, -0.5f, Height * 0.75f, 1.5f, 1.5f, Height, 0);
    AddBoxGeometry(root, -0.4f, 1.85f, 0.0f, 1.4f, 2.0f, 1.0f, 1);
    // The footprint's cells count from the first of its pattern (the pattern's offsets place it).
    AddFootprint(root, 3, Height);
    root.slots = {AimedSlot("PR", -0.5f, 2.0f, 0.0f, -0.5f, 3.0f, 0.0f),
                  AimedSlot("MV", 1.5f, 2.0f, 0.0f, 1.5f, 3.0f, 0.0f), Slot("CE", 0.5f, 0.5f, Height / 2.0f)};
    root.lights = {"Omni Lamp," + Number(0.5f) + "," + Number(-2.1f) + "," + Number(1.2f) + ",0.45,0.36,0.22,3"};
    return model;
}

// The refinery: the factory's building with a dock in the middle of its back, away from the doorway, where
// harvesters stop (slot 32, aimed along the building's x as the stand-in's dock is).
AodModel Refinery()
{
    AodModel model = Factory();
    model.root.name = "Refinery";
    model.root.slots.push_back(AimedSlot("TR1", 0.5f, -1.0f, 0.0f, 1.5f, -1.0f, 0.0f));
    return model;
}

// The construction site on the factory's 3 x 3 cells, one cell high: a stone slab, a low wall begun on it and a
// scaffold of wooden posts and beams around it; the centre at half its height.
AodModel Site()
{
    constexpr float Height = 1.0f;
    AodModel model;
    model.materials = {"DemoStone.tex", "DemoWood.tex"};
    AodObject& root = model.root;
    root.name = "Site";
    AddBoxGeometry(root, -0.95f, -0.95f, 0.0f, 1.95f, 1.95f, 0.15f, 0);
    AddBoxGeometry(root, -0.4f, -0.4f, 0.15f, 1.4f, 1.4f, 0.55f, 0);
    for (const float x : {-0.9f, 1.75f})
    {
        for (const float y : {-0.9f, 1.75f})
            AddBoxGeometry(root, x, y, 0.15f, x + 0.15f, y + 0.15f, Height, 1);
    }
    AddBoxGeometry(root, -0.9f, -0.9f, Height - 0.1f, 1.9f, -0.75f, Height, 1);
    AddBoxGeometry(root, -0.9f, 1.75f, Height - 0.1f, 1.9f, 1.9f, Height, 1);
    AddBoxGeometry(root, -0.9f, -0.75f, Height - 0.1f, -0.75f, 1.75f, Height, 1);
    AddBoxGeometry(root, 1.75f, -0.75f, Height - 0.1f, 1.9f, 1.75f, Height, 1);
    AddFootprint(root, 3, Height);
    root.slots = {Slot("CE", 0.5f, 0.5f, Height / 2.0f)};
    return model;
}

AodModel Tank()
{
    AodModel model;
    model.materials = {"DemoMetal.tex"};
    AodObject& hull = model.root;
    hull.name = "Hull";
    AddBoxGeometry(hull, -0.35f, -0.45f, 0.05f, 0.35f, 0.45f, 0.35f, 0);
    // Two head lights (colours 0..1) aimed a cell and a half ahead and down to the ground.
    for (const float x : {0.2f, -0.2f})
        hull.lights.push_back("Light Head," + Number(x) + "," + Number(0.46f) + "," + Number(0.3f) + "," + Number(x) +
                              "," + Number(1.5f) + ",0,0.5,0.5,0.42,0.6,0.4");

    AodObject turret;
    turret.name = "Turret";
    turret.rotor = true;
    turret.hasPosition = true;
    turret.position = {0.0f, 0.0f, 0.35f};
    AddCylinderGeometry(turret, 0.0f, 0.0f, 0.22f, 0.0f, 0.15f, 10, 0);

    AodObject barrel;
    barrel.name = "Barrel";
    barrel.barrel = 1.0f;
    barrel.hasPosition = true;
    barrel.position = {0.0f, -0.2f, 0.08f};
    AddBoxGeometry(barrel, -0.03f, 0.0f, -0.03f, 0.03f, 0.45f, 0.03f, 0);
    barrel.slots = {AimedSlot("BC1", 0.0f, 0.65f, 0.43f, 0.0f, 1.65f, 0.43f) + ",0"};
    turret.children.push_back(barrel);
    hull.children.push_back(turret);
    hull.slots = {Slot("CE", 0.0f, 0.0f, 0.25f)};
    return model;
}

// A tree of patch faces: a trunk and a round crown whose top is at the given height.
AodModel Tree(float height)
{
    AodModel model;
    model.materials = {"DemoBark.tex", "DemoLeaves.tex"};
    AodObject& root = model.root;
    root.name = "Tree";
    const float radius = height / 4.0f;
    AddPatchTubeGeometry(root, height / 16.0f, 0.0f, height - 2.0f * radius, 6, 1, 0);
    AodObject crown;
    AddPatchSphereGeometry(crown, 0.0f, 0.0f, height - radius, radius, 8, 4, 1);
    // The crown's lists follow the trunk's in the same object.
    const auto offset = static_cast<int32_t>(root.vertices.size());
    const auto uvOffset = static_cast<int32_t>(root.uvs.size());
    for (AodPatch patch : crown.patches)
    {
        for (int32_t& index : patch.positions)
            index += offset;
        for (int32_t& index : patch.edges)
            index += offset;
        for (int32_t& index : patch.uvs)
            index += uvOffset;
        for (int32_t& index : patch.edgeUVs)
            index += uvOffset;
        root.patches.push_back(patch);
    }
    root.vertices.insert(root.vertices.end(), crown.vertices.begin(), crown.vertices.end());
    root.uvs.insert(root.uvs.end(), crown.uvs.begin(), crown.uvs.end());
    root.slots = {Slot("CE", 0.0f, 0.0f, height / 2.0f)};
    return model;
}

AodModel Stone()
{
    AodModel model;
    model.materials = {"DemoStone.tex"};
    model.root.name = "Stone";
    AddCylinderGeometry(model.root, 0.0f, 0.0f, 0.35f, 0.0f, 1.0f, 7, 0);
    model.root.slots = {Slot("CE", 0.0f, 0.0f, 0.5f)};
    return model;
}

// The passive pieces' meshes: a walkway deck of one cell a third of a cell high, a ramp whose top rises to that
// height (its two ends are the slope slots), and a house with a chimney (the smoke slot at its top).
AodModel Deck()
{
    AodModel model;
    model.materials = {"DemoWood.tex"};
    model.root.name = "Deck";
    AddBoxGeometry(model.root, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.33f, 0);
    model.root.boxes.push_back({0.0f, 0.0f, 0.33f, {1, 1, 1, 1}});
    model.root.slots = {Slot("CE", 0.0f, 0.0f, 0.16f)};
    return model;
}

// A ferry deck: a raft of one cell whose top stands a fifth of a cell above the water it floats on, low enough for
// the banks shaped at the water's height to lead onto it.
AodModel Raft()
{
    AodModel model;
    model.materials = {"DemoWood.tex"};
    model.root.name = "Raft";
    AddBoxGeometry(model.root, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.2f, 0);
    model.root.boxes.push_back({0.0f, 0.0f, 0.2f, {1, 1, 1, 1}});
    model.root.slots = {Slot("CE", 0.0f, 0.0f, 0.1f)};
    return model;
}

// A span of a bridge on supports: a deck of one cell whose top stands a fifth of a cell above the height it is laid
// at, like the raft's, so that the banks shaped to that height lead onto it, on a post reaching two cells down.
AodModel Span()
{
    AodModel model;
    model.materials = {"DemoWood.tex"};
    model.root.name = "Span";
    AddBoxGeometry(model.root, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.2f, 0);
    AddBoxGeometry(model.root, -0.1f, -0.1f, -2.0f, 0.1f, 0.1f, 0.0f, 0);
    model.root.boxes.push_back({0.0f, 0.0f, 0.2f, {1, 1, 1, 1}});
    model.root.slots = {Slot("CE", 0.0f, 0.0f, 0.1f)};
    return model;
}

AodModel Ramp()
{
    AodModel model;
    model.materials = {"DemoWood.tex"};
    model.root.name = "Ramp";
    AddBoxGeometry(model.root, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.16f, 0);
    model.root.boxes.push_back({0.0f, 0.0f, 0.16f, {1, 1, 1, 1}});
    model.root.slots = {Slot("WT1", -0.5f, 0.0f, 0.0f), Slot("WT2", 0.5f, 0.0f, 0.33f), Slot("CE", 0.0f, 0.0f, 0.1f)};
    return model;
}

AodModel Chimney()
{
    AodModel model;
    model.materials = {"DemoStone.tex", "DemoWood.tex"};
    model.root.name = "Chimney";
    AddBoxGeometry(model.root, -0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 0.8f, 1);
    AddBoxGeometry(model.root, 0.15f, -0.1f, 0.8f, 0.3f, 0.05f, 1.2f, 0);
    model.root.boxes.push_back({0.0f, 0.0f, 0.8f, {1, 1, 1, 1}});
    model.root.slots = {Slot("SM1", 0.22f, -0.02f, 1.2f), Slot("CE", 0.0f, 0.0f, 0.4f)};
    return model;
}

// Living scenery: a windmill tower with two chimneys (CH1, CH2) and four lamps at its foot (FR1-FR4), a grazing
// animal and a bird.
AodModel Windmill()
{
    AodModel model;
    model.materials = {"DemoStone.tex", "DemoWood.tex"};
    model.root.name = "Windmill";
    AddBoxGeometry(model.root, -0.35f, -0.35f, 0.0f, 0.35f, 0.35f, 1.8f, 0);
    AddBoxGeometry(model.root, -0.05f, -0.45f, 1.2f, 0.05f, -0.35f, 2.2f, 1);
    model.root.boxes.push_back({0.0f, 0.0f, 2.0f, {1, 1, 1, 1}});
    model.root.slots = {Slot("CH1", 0.15f, -0.15f, 1.9f), Slot("CH2", -0.15f, -0.15f, 1.9f),
                        Slot("FR1", 0.4f, 0.4f, 0.25f),   Slot("FR2", -0.4f, 0.4f, 0.25f),
                        Slot("FR3", 0.4f, -0.4f, 0.25f),  Slot("FR4", -0.4f, -0.4f, 0.25f),
                        Slot("CE", 0.0f, 0.0f, 1.0f)};
    return model;
}

AodModel SmallBox(const char* name, const char* material, float half, float height)
{
    AodModel model;
    model.materials = {material};
    model.root.name = name;
    AddBoxGeometry(model.root, -half, -half, 0.0f, half, half, height, 0);
    model.root.slots = {Slot("CE", 0.0f, 0.0f, height / 2)};
    return model;
}

// The status marks the frame shows over an object (noise, scream, disabled, disabled building, no power): a small
// cube of a material of its own, floating over the object's origin.
AodModel StatusMark(const char* name, const char* material)
{
    AodModel model;
    model.materials = {material};
    model.root.name = name;
    AddBoxGeometry(model.root, -0.1f, -0.1f, 0.0f, 0.1f, 0.1f, 0.2f, 0);
    return model;
}

AodModel Default()
{
    AodModel model;
    model.materials = {"DemoDefault.tex"};
    model.root.name = "Default";
    AddBoxGeometry(model.root, -0.3f, -0.3f, 0.0f, 0.3f, 0.3f, 0.6f, 0);
    return model;
}

// A stand-in for a "Dev\" mesh: its frame counts are those of the placeholder (1 on the three tracks but where a
// door has more on the first, a construction site on the second and third, or a refinery's unloading on the third),
// given by three empty objects that stand still.
AodModel Standing(AodModel model, int32_t firstTrackFrames = 1, int32_t laterTrackFrames = 1,
                  int32_t lastTrackFrames = -1)
{
    for (int32_t track = 0; track < 3; ++track)
    {
        AodObject still;
        still.name = "Track" + std::to_string(track);
        still.animated = true;
        still.track = track;
        still.frames = track == 0 ? firstTrackFrames
                       : track == 2 && lastTrackFrames >= 0 ? lastTrackFrames
                                                           : laterTrackFrames;
        still.keys = {{AodKey::Translation, 0, {0.0f, 0.0f, 0.0f, 0.0f}}};
        model.root.children.push_back(still);
    }
    return model;
}

// The top level of a picture of the base colour with grain, and darker lines every `period` rows and columns (0:
// none).
std::vector<uint32_t> PicturePixels(int32_t r, int32_t g, int32_t b, int32_t grain, int32_t rowPeriod,
                                    int32_t columnPeriod, uint32_t seed)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(TextureSide * TextureSide));
    for (int32_t y = 0; y < TextureSide; ++y)
    {
        for (int32_t x = 0; x < TextureSide; ++x)
        {
            const int32_t noise =
                static_cast<int32_t>(Grain(x, y, seed) % static_cast<uint32_t>(2 * grain + 1)) - grain;
            const bool line = (rowPeriod > 0 && y % rowPeriod == 0) || (columnPeriod > 0 && x % columnPeriod == 0);
            const int32_t shade = line ? -50 : 0;
            pixels[static_cast<size_t>(y * TextureSide + x)] =
                Rgb(r + noise + shade, g + noise + shade, b + noise + shade);
        }
    }
    return pixels;
}

TexWriterImage WithMipChain(const std::vector<uint32_t>& top)
{
    TexWriterImage image;
    image.width = TextureSide;
    image.height = TextureSide;
    image.levels = MaxMipLevels(TextureSide, TextureSide);
    image.pixels = BuildMipChain(top.data(), TextureSide, TextureSide, image.levels);
    return image;
}

// A texture file with the whole mip chain, as the game's texture reader takes it.
DemoTexture Picture(const char* name, int32_t r, int32_t g, int32_t b, int32_t grain, int32_t rowPeriod,
                    int32_t columnPeriod, uint32_t seed)
{
    TexWriterFile file;
    file.images.push_back(WithMipChain(PicturePixels(r, g, b, grain, rowPeriod, columnPeriod, seed)));
    std::string error;
    return {std::string("Textures\\") + name, WriteTexFile(file, error)};
}

// The same with one image for each of the sixteen side colours (SideColours), so that the sides' units differ.
DemoTexture SideColouredPicture(const char* name, int32_t grain, uint32_t seed)
{
    TexWriterFile file;
    file.sideColours = static_cast<uint32_t>(std::size(SideColours));
    for (const SideColour& c : SideColours)
        file.images.push_back(WithMipChain(PicturePixels(c.r, c.g, c.b, grain, 0, 0, seed)));
    std::string error;
    return {std::string("Textures\\") + name, WriteTexFile(file, error)};
}

// Gates on the hall of 2 x 2 cells: a gatehouse whose barrier closes the passage of two cells beside it (slots WT1,
// WT2), and a drawbridge whose passage is one cell (WT1) with the dock of its deck a cell further out (TR1, aimed
// along the building's x). Each barrier is a wooden beam over its passage cells.
AodModel Gatehouse()
{
    AodModel model = Hall(3.0f);
    model.root.name = "Gatehouse";
    AddBoxGeometry(model.root, -1.0f, -1.0f, 0.8f, 1.0f, -0.85f, 1.0f, 1);
    model.root.slots.push_back(Slot("WT1", 0.5f, -0.5f, 0.0f));
    model.root.slots.push_back(Slot("WT2", -0.5f, -0.5f, 0.0f));
    return model;
}

AodModel Drawbridge()
{
    AodModel model = Hall(3.0f);
    model.root.name = "Drawbridge";
    AddBoxGeometry(model.root, 0.0f, -1.0f, 0.8f, 1.0f, -0.85f, 1.0f, 1);
    model.root.slots.push_back(Slot("WT1", 0.5f, -0.5f, 0.0f));
    model.root.slots.push_back(AimedSlot("TR1", 0.5f, -1.5f, 0.0f, 1.5f, -1.5f, 0.0f));
    return model;
}

// The mouth of a passage on one cell (a tunnel entrance or a teleport): two posts and a lintel across the far side
// of the cell, ahead along the mesh's x. Units walk into the cell itself facing ahead (slot PR) and come out of the
// far end of the passage a cell ahead of it, facing on (slot MV).
AodModel PassageMouth(const char* name, const char* material, float height)
{
    AodModel model;
    model.materials = {material};
    AodObject& root = model.root;
    root.name = name;
    // The cell spans 0..1; units walk in at its middle and come out a cell ahead.
    AddBoxGeometry(root, 0.8f, 0.05f, 0.0f, 0.95f, 0.2f, height, 0);
    AddBoxGeometry(root, 0.8f, 0.8f, 0.0f, 0.95f, 0.95f, height, 0);
    AddBoxGeometry(root, 0.8f, 0.05f, height, 0.95f, 0.95f, height + 0.15f, 0);
    AddFootprint(root, 1, height);
    root.slots = {AimedSlot("PR", 0.5f, 0.5f, 0.0f, 1.5f, 0.5f, 0.0f),
                  AimedSlot("MV", 1.5f, 0.5f, 0.0f, 2.5f, 0.5f, 0.0f), Slot("CE", 0.5f, 0.5f, height / 2.0f)};
    return model;
}

} // namespace

uint32_t Grain(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint32_t Rgb(int32_t r, int32_t g, int32_t b)
{
    const auto clamp = [](int32_t v)
    {
        return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return 0xFF000000u | clamp(b) << 16 | clamp(g) << 8 | clamp(r);
}

// A walking figure: the two-bone tube whose upper half swings forward and back over a walk of eight frames.
AodModel Walker()
{
    AodModel model = MakeTube2Model("DemoSkin.tex");
    AodObject& upper = model.root.children.at(0).children.at(0);
    upper.frames = 9;
    upper.keys = {{AodKey::Rotation, 0, {1.0f, 0.0f, 0.0f, 0.0f}},
                  {AodKey::Rotation, 2, {1.0f, 0.0f, 0.0f, 0.5f}},
                  {AodKey::Rotation, 4, {1.0f, 0.0f, 0.0f, 0.0f}},
                  {AodKey::Rotation, 6, {1.0f, 0.0f, 0.0f, -0.5f}},
                  {AodKey::Rotation, 8, {1.0f, 0.0f, 0.0f, 0.0f}}};
    return model;
}

std::vector<DemoMesh> DemoMeshes()
{
    std::vector<DemoMesh> meshes = {
        {"XXDEFAULT", Default()},
        {"Demo\\Hall", Hall(2.5f)},
        {"Demo\\Tank", Tank()},
        {"Demo\\Soldier", Soldier(true)},
        {"Demo\\Tree", Tree(2.0f)},
        {"Demo\\Tower", Tower()},
        {"Demo\\Turret", Turret()},
        {"Walker", Walker()},
        {"Dev\\Unit", Standing(Soldier(false))},
        {"Dev\\Building", Standing(Hall(3.0f))},
        {"Dev\\Factory3x3", Standing(Factory(), 4)},
        {"Dev\\Site3x3", Standing(Site(), 1, 8)},
        // Door of four frames; animation 2 has the eight frames of the unloading (after the door, lead-in, loop and
        // lead-out).
        {"Dev\\Refinery3x3", Standing(Refinery(), 4, 1, 8)},
        {"Dev\\Tree", Standing(Tree(2.0f))},
        {"Dev\\Stone", Standing(Stone())},
        {"Dev\\Deck", Standing(Deck())},
        {"Dev\\Raft", Standing(Raft())},
        {"Dev\\Span", Standing(Span())},
        {"Dev\\Ramp", Standing(Ramp())},
        {"Dev\\Chimney", Standing(Chimney())},
        {"Dev\\Windmill", Standing(Windmill(), 8)},
        {"Dev\\Grazer", Standing(SmallBox("Grazer", "DemoSkin.tex", 0.25f, 0.4f), 20)},
        {"Dev\\Bird", Standing(SmallBox("Bird", "DemoLeaves.tex", 0.1f, 0.1f))},
        {"Noise", StatusMark("Noise", "DemoLeaves.tex")},
        {"Scream", StatusMark("Scream", "DemoSkin.tex")},
        {"Disable", StatusMark("Disable", "DemoMetal.tex")},
        {"DisableBuilding", StatusMark("DisableBuilding", "DemoMetal.tex")},
        {"NoPower", StatusMark("NoPower", "DemoWood.tex")},
        // The watchtower: one door frame, animation 2 lifts its unit in four frames. The wall segment: animations
        // 2 and 3 close its two connections in four frames each.
        {"Dev\\Tower2x2", Standing(Hall(4.0f), 1, 4, 1)},
        {"Dev\\WallSegment", Standing(Stone(), 1, 4, 4)},
        // Gates: a door of five frames opens and closes the passage.
        {"Dev\\Gatehouse", Standing(Gatehouse(), 5)},
        {"Dev\\Drawbridge", Standing(Drawbridge(), 5)},
        // Passages: a tunnel entrance and a teleport, neither with a door to animate.
        {"Dev\\TunnelMouth", Standing(PassageMouth("TunnelMouth", "DemoStone.tex", 1.0f))},
        {"Dev\\Portal", Standing(PassageMouth("Portal", "DemoMetal.tex", 1.0f))},
    };
    // The races' 24 marker meshes (placeholders): valid and invalid piece cells, the valid-cell overlay, the entrance
    // arrow and the command markers, each pair in a material of its own.
    const char* const materials[] = {"DemoLeaves.tex", "DemoSkin.tex", "DemoMetal.tex", "DemoWood.tex"};
    for (int32_t slot = 0; slot < 24; ++slot)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Marker%02d", static_cast<int>(slot));
        meshes.push_back({std::string("Markers\\") + name, StatusMark(name, materials[(slot / 2) % 4])});
    }
    return meshes;
}

std::vector<DemoTexture> DemoTextures()
{
    return {
        Picture("DemoDefault.tex", 200, 0, 200, 0, 8, 8, 1), Picture("DemoStone.tex", 140, 138, 130, 18, 16, 32, 2),
        Picture("DemoWood.tex", 120, 80, 40, 14, 0, 8, 3),   Picture("DemoMetal.tex", 70, 90, 60, 8, 32, 32, 4),
        SideColouredPicture("DemoCloth.tex", 10, 5),         Picture("DemoSkin.tex", 210, 170, 140, 6, 0, 0, 6),
        Picture("DemoBark.tex", 90, 60, 35, 20, 0, 6, 7),    Picture("DemoLeaves.tex", 50, 120, 40, 30, 0, 0, 8),
    };
}
