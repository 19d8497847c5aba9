/*
 * Holds developer commands that create objects on the shown world, reload meshes and report the
 * memory objects take. Creating parses the text into a request, clips its rectangle to the world
 * and tries to place an object on each cell. The reload commands differ in how they find their
 * objects and share ReloadMeshesOf. The size report walks the world twice, once for the classes
 * and once for the particle sets. Creating and reloading do nothing while the developer gate is
 * closed.
 */
#include "app/DebugCreateCommands.h"

#include "app/ConsoleScan.h"
#include "app/DeveloperConsole.h"
#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "core/Format.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "objects/ObjectLines.h"
#include "objects/equipment/CEquipment.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/snapshot/CObjectRefList.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Objects see every player.
constexpr uint16_t AllPlayers = 0xFFFF;

// What a create-objects line asks for.
struct CreateRequest
{
    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
    // Stays -1 in the forms that name no player.
    int32_t player = -1;
    std::string type;
};

// The first form that the text matches fully; false when none does.
bool ParseCreateRequest(const char* text, CreateRequest& request)
{
    // Shared by all the tries. A failed one may leave numbers behind, but the form that matches
    // has set every value it uses.
    int32_t v[5] = {};
    std::string type;
    // The form with a player must come before the one without: on "5-7, 3-4, 2 Tree" the shorter
    // pattern would also match and take the comma after the 4 as the type. The single-cell forms
    // follow the same order. Negative cells work too, as "-3--1" reads as -3 to -1.
    if (ScanAll(text, "%d-%d, %d-%d, %d %s", v, &type))
        request = {v[0], v[1], v[2], v[3], v[4], type};
    else if (ScanAll(text, "%d-%d, %d-%d %s", v, &type))
        request = {v[0], v[1], v[2], v[3], -1, type};
    else if (ScanAll(text, "%d, %d, %d %s", v, &type))
        request = {v[0], v[0], v[1], v[1], v[2], type};
    else if (ScanAll(text, "%d, %d %s", v, &type))
        request = {v[0], v[0], v[1], v[1], -1, type};
    else
        return false;
    return true;
}

// The type ids of the words after "#".
std::vector<int32_t> EquipmentTypes(const char* text)
{
    std::vector<int32_t> types;
    // ParseCreateRequest stops after the type's word and ignores what follows, which leaves the
    // item list to this search.
    const char* hash = std::strchr(text, '#');
    if (hash == nullptr)
        return types;
    std::istringstream words(hash + 1);
    std::string word;
    while (words >> word)
    {
        // Cut to the length ScanAll keeps, so item names and type names are looked up under the
        // same limit.
        word.resize(std::min(word.size(), MaxScanWord));
        // An id below 0 stays in the list and is passed over when a unit is equipped.
        types.push_back(FindRecordByName(word.c_str()));
    }
    return types;
}

// Keeps a unit from getting an item it already carries, so "# Sword Sword" adds at most one.
bool HoldsEquipment(CActive& unit, int32_t typeId)
{
    constexpr int32_t Slots = 15;
    // Looks at no more than the first 15 slots, and at fewer when the unit has fewer.
    for (int32_t i = 0; i < std::min(unit.GetEquipmentCount(), Slots); ++i)
    {
        const CGeneric* item = unit.GetEquipment(i);
        if (item != nullptr && item->GetTypeId() == typeId)
            return true;
    }
    return false;
}

int32_t ReloadMeshesOf(CGeneric* object)
{
    if (object == nullptr)
        return 0;
    CMeshInfo* const meshes[] = {object->GetMainMesh(), object->GetSecondMesh(), object->GetThirdMesh()};
    // The search covers only the slots before i: for meshes A, B, A it reloads A and B and skips
    // the third. It knows one object only, so a mesh shared by two objects is reloaded for each.
    for (int32_t i = 0; i < 3; ++i)
    {
        // A mesh that serves twice is reloaded once.
        if (meshes[i] != nullptr && std::find(meshes, meshes + i, meshes[i]) == meshes + i)
            MeshService().Reload(meshes[i]);
    }
    return 1;
}

// The size of an object's most specific class.
uint32_t InstanceSize(const CGeneric* object)
{
    const CClassInfo* info = CClassRegistry::Program().Find(object->GetClassId());
    // An object whose class is not registered adds 0 bytes but still raises the count.
    return info != nullptr ? info->instanceSize : 0;
}

struct SizeCount
{
    int32_t count = 0;
    int64_t size = 0;
    void Add(int64_t bytes)
    {
        ++count;
        size += bytes;
    }
};

void AddToReport(CGeneric* object, SizeCount& all, SizeCount& passives, SizeCount& passivesOnly,
                 SizeCount& moveables)
{
    // The totals overlap, as each test below is made on its own. This one takes the full size of
    // the object's class, while the others add the fixed size of CPassive or CMoveable.
    all.Add(InstanceSize(object));
    const uint32_t classId = object->GetClassId();
    if (IsA(classId, ClassIds::Passive))
    {
        passives.Add(sizeof(CPassive));
        const CParRecord* record = object->GetTypeRecord();
        // Compares the class named by the type record for equality, where IsA would also accept
        // derived classes.
        if (record != nullptr && static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)) == ClassIds::Passive)
            passivesOnly.Add(sizeof(CPassive));
    }
    if (IsA(classId, ClassIds::Moveable))
        moveables.Add(sizeof(CMoveable));
}

} // namespace

int32_t ConsoleCreateObjects(const char* text)
{
    CreateRequest request;
    CW* world = ShownWorld();
    CPlayer* owner = ShownLocalPlayer();
    // The text must not be null from here on, because EquipmentTypes hands it to strchr.
    if (!DeveloperGateOpen() || world == nullptr || text == nullptr || !ParseCreateRequest(text, request))
        return 0;
    const int32_t typeId = FindRecordByName(request.type.c_str());
    // Must be ruled out before GetParamRecord below, whose result is used without a check.
    if (typeId < 0)
        return 0;
    // The named player becomes the owner only when the game has it and it has a player in this
    // world; otherwise the shown local player remains, without a message.
    if (const CGamePlayer* gamePlayer = CGame::GetPlayer(request.player))
    {
        if (CPlayer* player = gamePlayer->GetPlayer(CGame::FindWorldSlot(world)))
            owner = player;
    }
    const std::vector<int32_t> equipment = EquipmentTypes(text);
    // Read from the type's record because no object exists yet. Types that are not active are
    // created without an owner.
    const bool active = IsA(static_cast<uint32_t>(GetParamRecord(typeId)->GetInt(CGeneric::FieldClassId)),
                            ClassIds::Active);
    // Only cells of the shown world: a slip of the keyboard must not ask for billions of objects.
    const CInt4& rect = world->m_rect;
    // Left and top belong to the world, right and bottom do not: with rect.right at 128, a request
    // for 120-500 covers 120 to 127. A rectangle outside the world, or one written backwards such
    // as 9-5, leaves nothing to loop over, and the command still answers 1.
    const int32_t x1 = std::max(request.x1, rect.left);
    const int32_t x2 = std::min(request.x2, rect.right - 1);
    const int32_t y1 = std::max(request.y1, rect.top);
    const int32_t y2 = std::min(request.y2, rect.bottom - 1);
    const int32_t level = ShownLevel();
    int32_t placed = 0;
    int32_t refused = 0;
    int32_t firstRefusedX = 0;
    int32_t firstRefusedY = 0;
    for (int32_t y = y1; y <= y2; ++y)
    {
        for (int32_t x = x1; x <= x2; ++x)
        {
            CGeneric* object = CreateGameObject(typeId, active ? owner : nullptr, 1, 0);
            // Such a cell counts neither as placed nor as refused, so the total in the message can
            // be below the number of cells.
            if (object == nullptr)
                continue;
            if (auto* unit = dynamic_cast<CActive*>(object))
            {
                for (int32_t item : equipment)
                {
                    // Ids below 0, items the unit cannot take and items it already holds are
                    // passed over without a message.
                    if (item >= 0 && unit->CanTakeEquipment(item, 0) != 0 && !HoldsEquipment(*unit, item))
                        unit->AddEquipmentFromTypeNoOut(item, 0, 1, 0, 1);
                }
            }
            if (auto* mapObject = dynamic_cast<CMapObject*>(object))
                mapObject->SetPlayerMask(AllPlayers);
            // Put down as a level's objects are: a unit joins its owner's units, a building marks its cells and
            // takes its owner's lists and its assembly point.
            if (PlaceObjectAtCell(*object, x, y, level, 0, 0, 1))
                ++placed;
            else if (refused++ == 0)
            {
                // Reached on the first refusal only, since refused++ compares the old count; later
                // refusals just raise the number.
                firstRefusedX = x;
                firstRefusedY = y;
            }
            // Done for placed and refused objects alike; the loop must not use the object after
            // this.
            object->Release();
        }
    }
    if (refused == 0)
        return 1;
    const CStr message = StrFormat("%s could not be placed on %d of %d cells (the first %d, %d).",
                                   request.type.c_str(), refused, placed + refused, firstRefusedX, firstRefusedY);
    TraceLogText(message + "\n");
    if (CConsole* console = CConsole::GetInstance())
        console->PrintText(message);
    // A partly refused rectangle still counts as success; 0 means that no object found a place.
    return placed > 0 ? 1 : 0;
}

int32_t ConsoleReloadSelectionMeshes()
{
    // A closed gate is treated like a missing controller, so one test covers both.
    CLocalPlayer* controller = DeveloperGateOpen() ? CGame::GetLocalController() : nullptr;
    if (controller == nullptr)
        return 0;
    for (CGeneric* object : controller->GetSelection(CLocalPlayer::ShownSelectionSlot()))
        ReloadMeshesOf(object);
    return 1;
}

int32_t ConsoleReloadCursorMeshes()
{
    if (!DeveloperGateOpen())
        return 0;
    // ReloadMeshesOf accepts null, so an empty cursor is no failure and the answer is still 1.
    ReloadMeshesOf(InterfaceService().GetCursorObject());
    return 1;
}

int32_t ConsoleReloadCellMeshes()
{
    int32_t x = 0;
    int32_t y = 0;
    // Row 0 and column 0 are refused as well as negative cells.
    if (!DeveloperGateOpen() || CursorCell(x, y) == 0 || x <= 0 || y <= 0)
        return 0;
    // The shift turns a cell into the index of its block; with a shift of 2, for example, cell 13
    // falls in block 3. The command therefore reaches every object listed for the block, not only
    // those on the cell itself.
    const CGridBucket* bucket = GridBucket(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift);
    if (bucket == nullptr)
        return 1;
    std::vector<CGeneric*> objects;
    for (int32_t i = 0; i < bucket->GetSize(); ++i)
    {
        auto* object = dynamic_cast<CGeneric*>((*bucket)[i]);
        // Entries that point to another main object are left out, as are those that are no
        // CGeneric.
        if (object != nullptr && object->GetMainObject() == object)
            objects.push_back(object);
    }
    // Starts once the list is complete, so the walk over the bucket does not depend on what a
    // reload does.
    for (CGeneric* object : objects)
        ReloadMeshesOf(object);
    return 1;
}

int32_t ConsoleObjectSizes()
{
    SizeCount all;
    SizeCount passives;
    SizeCount passivesOnly;
    SizeCount moveables;
    // Without a shown world the totals stay 0, and the report is still written.
    if (CW* world = ShownWorld())
    {
        for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
        {
            CGeneric* object = world->GetGridObject(i);
            if (object == nullptr || object->GetMainObject() != object)
                continue;
            AddToReport(object, all, passives, passivesOnly, moveables);
            // Carried items count as objects of their own, beside their carrier. The walk goes one
            // level deep: equipment of an item is not followed.
            for (int32_t e = 0; e < object->GetEquipmentCount(); ++e)
            {
                if (CGeneric* item = object->GetEquipment(e))
                    AddToReport(item, all, passives, passivesOnly, moveables);
            }
        }
    }
    SizeCount emitters;
    SizeCount particles;
    const SizeCount emitterMeshes;
    const auto addSets = [&emitters, &particles](CGeneric* object)
    {
        // The object's own set comes first. The artefact and equipment sets are asked for only
        // while slot 0 is empty, and only equipment can fill slot 1.
        CParticleSet* sets[2] = {static_cast<CParticleSet*>(object->GetParticleSet()), nullptr};
        if (auto* artefact = dynamic_cast<CArtefact*>(object); artefact != nullptr && sets[0] == nullptr)
            sets[0] = artefact->GetParticles();
        if (auto* item = dynamic_cast<CEquipment*>(object); item != nullptr && sets[0] == nullptr)
        {
            sets[0] = item->GetParticles();
            sets[1] = item->GetSecondParticles();
        }
        for (CParticleSet* set : sets)
        {
            if (set == nullptr)
                continue;
            // Filled in the order the sums below rely on: number and size of the emitters, then
            // number and size of the particles.
            int32_t counts[4] = {};
            set->GetMemoryStats(counts[0], counts[1], counts[2], counts[3]);
            emitters.count += counts[0];
            emitters.size += counts[1];
            particles.count += counts[2];
            particles.size += counts[3];
        }
    };
    if (CW* world = ShownWorld())
    {
        for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
        {
            CGeneric* object = world->GetGridObject(i);
            // The same filter as in the first walk, so both halves of the report cover the same
            // objects.
            if (object == nullptr || object->GetMainObject() != object)
                continue;
            addSets(object);
            for (int32_t e = 0; e < object->GetEquipmentCount(); ++e)
            {
                if (CGeneric* item = object->GetEquipment(e))
                    addSets(item);
            }
        }
    }
    const auto line = [](const char* name, const SizeCount& value) {
        // The cast makes the 64-bit total fit the 32-bit "%8d"; the fixed widths keep the columns
        // in line.
        TraceLog("%-19scount=%5d      size=%8d\n", name, value.count, static_cast<int32_t>(value.size));
    };
    TraceLog("Object sizes:\n");
    line("All objects:", all);
    line("passives:", passives);
    line("passivesOnly:", passivesOnly);
    line("moveables:", moveables);
    line("emiters:", emitters);
    line("particles:", particles);
    line("particleEmiters:", emitterMeshes);
    return 1;
}

void RegisterDebugCreateCommands()
{
    namespace N = ConsoleNames;
    // Three names lead to one handler. The help text repeats the forms ParseCreateRequest accepts,
    // so the two must change together.
    RegisterTextCommand({N::DebugCreateObjects, N::DebugCreateObjectsShort, N::DebugCreateObjectsShort2},
                        ConsoleCreateObjects,
                        "Creates objects: \"x1-x2, y1-y2[, player] Type [# Item ...]\" or "
                        "\"x, y[, player] Type [# Item ...]\".");
    const auto plain = RegisterPlainCommand;
    plain({N::DebugObjectSizes}, ConsoleObjectSizes, "Writes the memory the world's objects take to the trace log.");
    plain({N::DebugReloadSelectionMeshes}, ConsoleReloadSelectionMeshes, "Reloads the selected objects' meshes.");
    plain({N::DebugReloadCursorMeshes}, ConsoleReloadCursorMeshes, "Reloads the meshes of the object under the cursor.");
    plain({N::DebugReloadCellMeshes}, ConsoleReloadCellMeshes, "Reloads the meshes of the objects under the cursor.");
}
