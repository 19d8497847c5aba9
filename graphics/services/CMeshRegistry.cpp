#include "graphics/services/CMeshRegistry.h"

namespace
{

constexpr uint32_t SingleCellFootprint = 0x8000; // cell 15, the footprint of a mesh without boxes
constexpr uint32_t TwoByTwoFootprint = 0xCC00;   // cells 10, 11, 14 and 15
constexpr uint32_t ThreeByThreeFootprint = 0xEEE0; // cells 5-7, 9-11 and 13-15
constexpr int32_t EntranceSlot = 72;
constexpr int32_t ExitSlot = 73;
constexpr int32_t CentreSlot = 71;
constexpr int32_t MountSlot = 8;
constexpr int32_t TowerLampSlot = 56;
constexpr int32_t DockSlot = 32;
constexpr int32_t SmokeSlot = 40;
constexpr int32_t SlopeLowSlot = 44;
constexpr int32_t SlopeHighSlot = 45;
constexpr int16_t DeckTop = 84;
constexpr int16_t RaftTop = 51;
constexpr int16_t RampBody = 40;
constexpr int16_t HouseTop = 204;

CMeshInfo Placeholder(const char* name, uint32_t footprint, int32_t height)
{
    CMeshInfo mesh;
    mesh.m_name = name;
    mesh.m_height = height;
    for (uint32_t& word : mesh.m_footprints)
        word = footprint;
    for (auto& heights : mesh.m_cornerHeights)
    {
        for (int32_t cell = 0; cell < 16; ++cell)
            heights[cell] = (footprint >> cell & 1) != 0 ? static_cast<int16_t>(height * 256) : 0;
    }
    mesh.m_slots[CentreSlot].position = CShort3(0, 0, static_cast<int16_t>(height * 128));
    return mesh;
}

// A one-cell passive piece whose height is given in 1/256 cell, as a mesh file gives it, with its centre slot.
CMeshInfo Piece(const char* name, int16_t height, const CShort3& centre)
{
    CMeshInfo mesh = Placeholder(name, SingleCellFootprint, 0);
    mesh.m_height = height;
    for (auto& heights : mesh.m_cornerHeights)
        heights[15] = height;
    mesh.m_slots[CentreSlot].position = centre;
    return mesh;
}

} // namespace

CMeshRegistry& CMeshRegistry::Instance()
{
    static CMeshRegistry registry(true);
    return registry;
}

CMeshRegistry::CMeshRegistry(bool placeholders) : m_placeholders(placeholders)
{
    if (m_placeholders)
        RegisterPlaceholders();
}

// The meshes the development data's object types name until real meshes exist.
void CMeshRegistry::RegisterPlaceholders()
{
    CMeshInfo unit = Placeholder("Dev\\Unit", SingleCellFootprint, 1);
    unit.m_slots[MountSlot].position = CShort3(0, 0, 200);
    Register(unit);

    CMeshInfo building = Placeholder("Dev\\Building", TwoByTwoFootprint, 3);
    building.m_slots[MountSlot].position = CShort3(0, 0, 3 * 256);
    building.m_entranceAngle = 128;
    building.m_exitAngle = 128;
    Register(building);

    // A factory with a door of four frames, its units entering and leaving on the front side.
    CMeshInfo factory = Placeholder("Dev\\Factory3x3", ThreeByThreeFootprint, 3);
    factory.m_frameCounts[0] = 4;
    factory.m_slots[EntranceSlot].position = CShort3(-256, 384, 0);
    factory.m_slots[ExitSlot].position = CShort3(256, 384, 0);
    factory.m_entranceAngle = 64;
    factory.m_exitAngle = 64;
    Register(factory);

    // A refinery: the factory's building, with a dock in the middle of its back (slot 32), away from the doorway,
    // and the eight frames of its unloading animation 2.
    CMeshInfo refinery = factory;
    refinery.m_name = "Dev\\Refinery3x3";
    refinery.m_frameCounts[2] = 8;
    // A saved refinery keeps its door and unloading frames only within the channels' lengths.
    refinery.m_animLengths[0] = 4;
    refinery.m_animLengths[2] = 8;
    refinery.m_slots[DockSlot].position = CShort3(0, -384, 0);
    refinery.m_dockAngle = 0;
    Register(refinery);

    // A construction site: animation 2 grows the building, animation 3 takes it down.
    CMeshInfo site = Placeholder("Dev\\Site3x3", ThreeByThreeFootprint, 1);
    site.m_frameCounts[1] = 8;
    site.m_frameCounts[2] = 8;
    Register(site);

    // The watchtower: its unit stands on slot 8, four cells up, lifted by the four frames of animation 2; a lamp
    // (slot 56) burns at night above the door.
    CMeshInfo tower = Placeholder("Dev\\Tower2x2", TwoByTwoFootprint, 4);
    tower.m_frameCounts[1] = 4;
    tower.m_animLengths[1] = 4;
    tower.m_slots[MountSlot].position = CShort3(0, 0, 4 * 256);
    tower.m_slots[EntranceSlot].position = CShort3(0, 256, 0);
    tower.m_slots[ExitSlot].position = CShort3(0, 256, 0);
    tower.m_slots[TowerLampSlot].position = CShort3(0, 300, 2 * 256);
    tower.m_entranceAngle = 128;
    tower.m_exitAngle = 128;
    Register(tower);

    // A wall segment of one cell whose animations 2 and 3 close its connections to its neighbours.
    CMeshInfo segment = Placeholder("Dev\\WallSegment", SingleCellFootprint, 1);
    segment.m_frameCounts[1] = 4;
    segment.m_frameCounts[2] = 4;
    segment.m_animLengths[1] = 4;
    segment.m_animLengths[2] = 4;
    Register(segment);

    Register(Placeholder("Dev\\Tree", SingleCellFootprint, 2));
    Register(Placeholder("Dev\\Stone", SingleCellFootprint, 1));

    // The walkway pieces and the chimney house as their meshes have them: a deck whose top stands a third of a cell
    // (84) high, a ramp whose top rises from 0 at its western end (slot 44) to the deck's height at its eastern end
    // (slot 45) in the frame of facing 64, and a house with its smoke slot (40).
    Register(Piece("Dev\\Deck", DeckTop, CShort3(-128, -128, 40)));
    // The ferry deck floats with its top a fifth of a cell (51) above the water; the span on supports has its top as
    // high above the height it is laid at, so that the banks shaped to that height lead onto it.
    Register(Piece("Dev\\Raft", RaftTop, CShort3(-128, -128, 25)));
    Register(Piece("Dev\\Span", RaftTop, CShort3(-128, -128, 25)));
    CMeshInfo ramp = Piece("Dev\\Ramp", RampBody, CShort3(-128, -128, 25));
    ramp.m_slots[SlopeLowSlot].position = CShort3(-256, -128, 0);
    ramp.m_slots[SlopeHighSlot].position = CShort3(0, -128, DeckTop);
    Register(ramp);
    CMeshInfo chimney = Piece("Dev\\Chimney", HouseTop, CShort3(-128, -128, 102));
    chimney.m_slots[SmokeSlot].position = CShort3(-72, -133, 307);
    Register(chimney);

    // Effects: a blast of four frames, a particle emitter that runs 12 ticks and one that runs until stopped.
    CMeshInfo blast = Placeholder("Dev\\Blast", SingleCellFootprint, 1);
    blast.m_kind = CMeshInfo::KindEffect;
    blast.m_frameCounts[0] = 4;
    // Its frames run on channel 0, which a load cuts to the channel's length.
    blast.m_animLengths[0] = 4;
    Register(blast);
    CMeshInfo emitter = Placeholder("Dev\\Emitter", SingleCellFootprint, 1);
    emitter.m_kind = CMeshInfo::KindParticleEmitter;
    emitter.m_emitTicks = 12;
    Register(emitter);
    CMeshInfo endless = Placeholder("Dev\\EmitterEndless", SingleCellFootprint, 1);
    endless.m_kind = CMeshInfo::KindParticleEmitter;
    endless.m_bEndlessEmitter = true;
    Register(endless);
    // The puff a smoke shows where its type names no puff mesh.
    Register(Placeholder("Dev\\Puff", SingleCellFootprint, 1));

    // Living scenery: a windmill whose sails turn in eight frames, with two chimney slots (48, 49) and four lamp
    // slots (56-59); a grazing animal of twenty frames; a bird.
    CMeshInfo windmill = Piece("Dev\\Windmill", 512, CShort3(-128, -128, 256));
    windmill.m_frameCounts[0] = 8;
    // A load keeps the frames only within the channel's length.
    windmill.m_animLengths[0] = 8;
    windmill.m_slots[48].position = CShort3(40, -40, 480);
    windmill.m_slots[49].position = CShort3(-40, -40, 480);
    for (int32_t lamp = 0; lamp < 4; ++lamp)
        windmill.m_slots[56 + lamp].position =
            CShort3(static_cast<int16_t>(lamp % 2 == 0 ? 100 : -100), static_cast<int16_t>(lamp < 2 ? 100 : -100), 64);
    Register(windmill);
    CMeshInfo grazer = Piece("Dev\\Grazer", 102, CShort3(0, 0, 51));
    grazer.m_frameCounts[0] = 20;
    grazer.m_animLengths[0] = 20;
    Register(grazer);
    Register(Piece("Dev\\Bird", 25, CShort3(0, 0, 12)));

    // Passages of one cell without a door: the tunnel entrance and the teleport. Units walk into the cell itself
    // facing ahead (slot 72) and come out a cell ahead of the far end's, facing on (73); ahead is x in the frame of
    // facing 64.
    for (const char* name : {"Dev\\TunnelMouth", "Dev\\Portal"})
    {
        CMeshInfo mouth = Placeholder(name, SingleCellFootprint, 1);
        mouth.m_slots[EntranceSlot].position = CShort3(0, 0, 0);
        mouth.m_slots[EntranceSlot].direction = 0;
        mouth.m_slots[ExitSlot].position = CShort3(256, 0, 0);
        mouth.m_slots[ExitSlot].direction = 0;
        Register(mouth);
    }

    RegisterGatePlaceholders();
}

// Gates: the building's hall with a door of five frames that closes the passage. At facing 0 the gatehouse's passage
// is the column of two cells on the hall's left (slots 44 and 45); the drawbridge's passage is the cell left of its
// first cell (44) and its deck lies at the dock (slot 32) one cell further out, turned as the building.
void CMeshRegistry::RegisterGatePlaceholders()
{
    constexpr int32_t FirstPassageSlot = 44;
    constexpr int32_t DoorFrames = 5;
    CMeshInfo gatehouse = Placeholder("Dev\\Gatehouse", TwoByTwoFootprint, 3);
    gatehouse.m_slots[MountSlot].position = CShort3(0, 0, 3 * 256);
    gatehouse.m_entranceAngle = 128;
    gatehouse.m_exitAngle = 128;
    gatehouse.m_frameCounts[0] = DoorFrames;
    gatehouse.m_animLengths[0] = DoorFrames;
    CMeshInfo drawbridge = gatehouse;
    drawbridge.m_name = "Dev\\Drawbridge";
    gatehouse.m_slots[FirstPassageSlot].position = CShort3(0, -256, 0);
    gatehouse.m_slots[FirstPassageSlot + 1].position = CShort3(-256, -256, 0);
    Register(gatehouse);
    drawbridge.m_slots[FirstPassageSlot].position = CShort3(0, -256, 0);
    drawbridge.m_slots[DockSlot].position = CShort3(0, -512, 0);
    drawbridge.m_dockAngle = 0;
    Register(drawbridge);
}

std::string CMeshRegistry::Key(const char* name)
{
    // Names fold A-Z only, as every name of the program does.
    std::string key = name != nullptr ? name : "";
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

CMeshInfo* CMeshRegistry::Register(const CMeshInfo& mesh)
{
    auto copy = std::make_unique<CMeshInfo>(mesh);
    copy->m_refs = 0;
    CMeshInfo* result = copy.get();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_meshes[Key(mesh.m_name)] = std::move(copy);
    return result;
}

void CMeshRegistry::Unregister(const char* name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_meshes.erase(Key(name));
}

CMeshInfo* CMeshRegistry::Get(const char* name, int32_t number)
{
    std::string key = Key(name);
    if (number >= 0)
        key += std::to_string(number);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_meshes.find(key);
    if (found == m_meshes.end())
        return nullptr;
    ++found->second->m_refs;
    return found->second.get();
}

int32_t CMeshRegistry::Release(CMeshInfo* mesh)
{
    if (mesh == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (mesh->m_refs > 0)
        --mesh->m_refs;
    return mesh->m_refs;
}

int32_t CMeshRegistry::AddRef(CMeshInfo* mesh)
{
    if (mesh == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return ++mesh->m_refs;
}

int32_t CMeshRegistry::References(const char* name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_meshes.find(Key(name));
    return found == m_meshes.end() ? -1 : found->second->m_refs;
}

void CMeshRegistry::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_meshes.clear();
    }
    if (m_placeholders)
        RegisterPlaceholders();
}
