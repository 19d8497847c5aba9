/*
 * Console commands that exercise the object database and the asset files: they create or place
 * objects by type, look up translations, and load the textures, meshes and sounds that their
 * patterns find. The object and name tests walk categories and records from the category that
 * StartCategory derives from a record name, while the file tests go through ForEachFile. Each test
 * gives up its own reference to whatever it made or loaded. Missing translations and unknown
 * category types go to the trace log, not into the return value.
 */
#include "objects/DatabaseTestCommands.h"

#include "app/state/CGame.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CSWDFileSystem.h"
#include "core/ConsoleNames.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "graphics/services/CMeshService.h"
#include "graphics/services/CTextureService.h"
#include "objects/C411.h"
#include "objects/CExplosionSequence.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/ObjectCreation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "sound/services/CSoundService.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace
{

// A type id holds the category from bit 16 up and the record index below it: category 3, record 5
// is 0x30005.
constexpr int32_t CategoryShift = 16;
// Smoke types name three meshes in these record fields.
constexpr int32_t SmokeMeshFields[] = {34, 35, 36};
// The placing grid keeps this far from the world's edges, with objects this many cells apart.
constexpr int32_t PlacingMargin = 20;
constexpr int32_t PlacingStep = 2;
constexpr int32_t MaxPlayers = 16;

// A null or unknown name answers 0, so the tests then cover the whole database; a record of
// category 0 has the same effect. For 0x30005 the answer is 3.
int32_t StartCategory(const char* name)
{
    const int32_t id = name != nullptr ? FindRecordByName(name) : -1;
    return id >= 0 ? id >> CategoryShift : 0;
}

// Falls back to an empty text because the result goes straight into a %s of the trace log.
const char* FirstRecordName(const CParCategory& category)
{
    const CParRecord* first = category.GetRecord(0);
    return first != nullptr && first->GetName() != nullptr ? first->GetName() : "";
}

// Get and Release are paired, so the test keeps no mesh. A null or empty name is skipped, and a
// null result is not released.
void LoadAndReleaseMesh(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    if (CMeshInfo* mesh = MeshService().Get(name, -1))
        MeshService().Release(mesh);
}

// The class is checked before the fields are read, since 34 to 36 are mesh names in smoke records.
// IsA lets derived classes such as SmokeFire (0x1080411) through as well.
void LoadSmokeMeshes(const CGeneric& object, uint32_t classId)
{
    const CParRecord* record = object.GetTypeRecord();
    if (!IsA(classId, ClassIds::Smoke) || record == nullptr)
        return;
    for (int32_t field : SmokeMeshFields)
        LoadAndReleaseMesh(record->GetText(field));
}

CPlayer* LocalPlayer()
{
    CLocalPlayer* controller = CGame::GetLocalController();
    return controller != nullptr ? controller->GetPlayer() : nullptr;
}

// The moveable kind is a second result of the call that these tests do not need.
uint32_t ClassOf(int32_t typeId)
{
    int32_t moveableKind = 0;
    return GetTypeClassAndScriptBit(typeId, moveableKind);
}

void CheckTranslation(const char* name)
{
    // The key is the prefix joined to the name, so a record TANK needs translateTANK; a null name
    // leaves the bare prefix.
    const std::string key = std::string("translate") + (name != nullptr ? name : "");
    if (HasTranslation(key.c_str()) == 0)
        TraceLog("Error: %s\n", key.c_str());
}

// Visits every file that a list of patterns finds, in pattern order.
template <class Visit>
void ForEachFile(std::initializer_list<const char*> patterns, Visit visit)
{
    CSWDFileSystem& files = CSWDFileSystem::Instance();
    for (const char* pattern : patterns)
    {
        CStr name;
        const int handle = files.FindFirst(pattern, name);
        // With a negative handle there is nothing to visit or close. Otherwise FindFirst has
        // already filled in the first name, which is why the loop visits before it asks FindNext,
        // whose 0 means another file follows.
        if (handle < 0)
            continue;
        do
            visit(name.c_str());
        while (files.FindNext(handle, name) == 0);
        files.FindClose(handle);
    }
}

// A file name without its first folder.
std::string AfterFirstFolder(const char* path)
{
    // Meshes\A\b.x becomes A\b.x; a text without a backslash comes back whole.
    const std::string text = path;
    const size_t slash = text.find('\\');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The player of the game that gets the next object: from `next` on (wrapping through 0..15), the first game player
// with a player in the world.
CPlayer* NextPlayerInTurn(int32_t& next, CW* world)
{
    for (int32_t tried = 0; tried < MaxPlayers; ++tried)
    {
        const int32_t number = next;
        // Advanced before the player is checked, so the next call starts behind the one returned
        // here; after 15 comes 0. Sixteen tries cover each number once, and null means that none
        // has a player in the world.
        next = (next + 1) % MaxPlayers;
        CGamePlayer* gamePlayer = CGame::GetPlayer(number);
        if (gamePlayer == nullptr)
            continue;
        for (int32_t slot = 0; slot < CGamePlayer::MaxWorlds; ++slot)
        {
            CPlayer* player = gamePlayer->GetPlayer(slot);
            if (player != nullptr && player->GetWorld() == world)
                return player;
        }
    }
    return nullptr;
}

} // namespace

// Creates and releases an object for each record of category types 1 to 6; types 8 to 12 are
// passed over silently and other values logged. Only explosion sequences need a world: without one
// they are skipped and the rest still runs.
int32_t TestObjects(const char* name)
{
    const int32_t start = StartCategory(name);
    const CParamDatabase& database = CParamDatabase::Instance();
    // Research entries sit in an array of their own, outside the categories, so only a run from
    // category 0 includes them.
    if (start == 0)
    {
        TraceLog("Starting test research meshes\n");
        const CResearchArray& research = database.GetResearch();
        for (int32_t i = 0; i < research.GetSize(); ++i)
            LoadAndReleaseMesh(research[i].GetMesh());
        TraceLog("End of test research meshes\n");
    }
    TraceLog("Starting test objects\n");
    CPlayer* owner = LocalPlayer();
    CW* world = CGame::GetCurrentWorld();
    const CParamCategoryArray& categories = database.GetCategories();
    for (int32_t c = start; c < categories.GetSize() && c < CParamDatabase::MaxCategories; ++c)
    {
        const CParCategory& category = categories[c];
        const int32_t type = category.GetType();
        if (type >= 8 && type <= 12)
            continue;
        if (type < 1 || type > 6)
        {
            TraceLog("Error - unknown type for object: %s\n", FirstRecordName(category));
            continue;
        }
        for (int32_t n = 0; n < category.GetCount() && n < CParamDatabase::MaxRecordsPerCategory; ++n)
        {
            const int32_t typeId = (c << CategoryShift) | n;
            const uint32_t classId = ClassOf(typeId);
            if (IsA(classId, ClassIds::ExplosionSequence))
            {
                if (world == nullptr)
                    continue;
                auto* sequence = new CExplosionSequence();
                const CInt4& area = world->m_rect;
                CShort3 centre;
                // The centre of the middle cell, in 1/256 of a cell: an area from 0 to 100 gives
                // 50 * 256 + 128 = 12928.
                centre.SetU(static_cast<uint16_t>(((area.left + area.right) / 2) * 256 + 128),
                            static_cast<uint16_t>(((area.top + area.bottom) / 2) * 256 + 128), 0);
                sequence->Start(typeId, world, centre, CByte3(), 0);
                sequence->Release();
                continue;
            }
            CGeneric* object = CreateGameObject(typeId, owner, IsA(classId, ClassIds::Moveable) ? 1 : 0, 0);
            if (object == nullptr)
                continue;
            LoadSmokeMeshes(*object, classId);
            object->Release();
        }
    }
    TraceLog("End of tests objects\n");
    return 1;
}

// Places objects on a grid inside the world's area, going on to the next row and, past the last
// one, back to the top, so a large database can put several objects on one cell. Category types 1,
// 3, 4 and 5 are used, without platoons and explosion sequences. It answers 0 without a current
// world, or without a local player when the objects are to be his.
int32_t TestCreateObjects(const char* name, bool forAll)
{
    CW* world = CGame::GetCurrentWorld();
    CPlayer* local = LocalPlayer();
    if (world == nullptr || (!forAll && local == nullptr))
        return 0;
    const int32_t start = StartCategory(name);
    TraceLog("Starting test create objects\n");
    const CInt4 area = world->m_rect;
    int32_t x = area.left + PlacingMargin;
    int32_t y = area.top + PlacingMargin;
    int32_t nextPlayer = 0;
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    for (int32_t c = start; c < categories.GetSize() && c < CParamDatabase::MaxCategories; ++c)
    {
        const CParCategory& category = categories[c];
        const int32_t type = category.GetType();
        if (type != 1 && type != 3 && type != 4 && type != 5)
            continue;
        for (int32_t n = 0; n < category.GetCount() && n < CParamDatabase::MaxRecordsPerCategory; ++n)
        {
            const int32_t typeId = (c << CategoryShift) | n;
            const uint32_t classId = ClassOf(typeId);
            if (IsA(classId, ClassIds::AIPlatoon) || IsA(classId, ClassIds::ExplosionSequence))
                continue;
            // The turn is used up even when the creation below fails, whereas the grid position
            // moves on only after an object was placed.
            CPlayer* owner = forAll ? NextPlayerInTurn(nextPlayer, world) : local;
            CGeneric* object = CreateGameObject(typeId, owner, 1, 0);
            if (object == nullptr)
                continue;
            auto* missile = dynamic_cast<CMissile*>(object);
            // A missile is initialised before it is placed and gets its target afterwards, because
            // the target is its own position, which is set by SetPosition.
            if (missile != nullptr)
                missile->Init(5, nullptr, 1);
            // The clamp keeps the index into the height layer valid when the area plus its margin
            // reaches beyond the map. The position is the cell's corner, without the 128 that
            // TestObjects adds.
            const int32_t cx = std::clamp(x, 0, CCellLayers::Size - 1);
            const int32_t cy = std::clamp(y, 0, CCellLayers::Size - 1);
            CShort3 position;
            position.SetU(static_cast<uint16_t>(cx << 8), static_cast<uint16_t>(cy << 8),
                          CellLayers().height[CellIndex(cx, cy)]);
            object->SetPosition(position, CByte3(), CMapObject::PositionEnter);
            if (missile != nullptr)
                missile->SetTarget(object->GetPosition());
            LoadSmokeMeshes(*object, classId);
            object->Release();
            x += PlacingStep;
            // With left 0 and right 128 the columns run 20, 22 and so on to 106; 108 reaches the
            // limit and a new row starts.
            if (x >= area.right - PlacingMargin)
            {
                x = area.left + PlacingMargin;
                y += PlacingStep;
                if (y >= area.bottom - PlacingMargin)
                    y = area.top + PlacingMargin;
            }
        }
    }
    TraceLog("End of tests objects\n");
    return 1;
}

int32_t TestNames(const char* name)
{
    const int32_t start = StartCategory(name);
    const CParamDatabase& database = CParamDatabase::Instance();
    TraceLog("Starting test names\n");
    if (start == 0)
    {
        const CResearchArray& research = database.GetResearch();
        for (int32_t i = 0; i < research.GetSize(); ++i)
            CheckTranslation(research[i].GetName());
    }
    const CParamCategoryArray& categories = database.GetCategories();
    for (int32_t c = start; c < categories.GetSize() && c < CParamDatabase::MaxCategories; ++c)
    {
        const CParCategory& category = categories[c];
        switch (category.GetType())
        {
        case 1:
        case 2:
        case 4:
        case 6:
            for (int32_t n = 0; n < category.GetCount(); ++n)
                CheckTranslation(category.GetRecord(n)->GetName());
            break;
        // These types are known but their names are not checked, although TestObjects does create
        // objects for 3 and 5.
        case 3:
        case 5:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            break;
        default:
            TraceLog("Error - unknown type for object: %s\n", FirstRecordName(category));
            break;
        }
    }
    TraceLog("End of tests names\n");
    return 1;
}

int32_t TestTextures()
{
    TraceLog("Start testing textures\n");
    // Each further pattern goes one folder deeper. The path is passed on whole here, while the
    // mesh and wave tests first cut off the leading folder.
    ForEachFile({"Textures\\*.tex", "Textures\\*\\*.tex", "Textures\\*\\*\\*.tex", "Interface\\*.tex",
                 "Interface\\*\\*.tex", "Interface\\*\\*\\*.tex"},
                [](const char* file)
                {
                    if (CTexture* texture = TextureService().Load(file, 1, nullptr, 1024))
                        TextureService().Release(texture);
                });
    TraceLog("End testing textures\n");
    return 1;
}

int32_t TestMeshes()
{
    TraceLog("Start testing meshes\n");
    ForEachFile({"Meshes\\*.*", "Meshes\\*\\*.*", "Meshes\\*\\*\\*.*"},
                [](const char* file)
                {
                    std::string name = AfterFirstFolder(file);
                    // Only the last dot ends the name: Meshes\A\b.c.x is asked for as A\b.c.
                    const size_t dot = name.rfind('.');
                    if (dot != std::string::npos)
                        name.resize(dot);
                    LoadAndReleaseMesh(name.c_str());
                });
    TraceLog("End testing meshes\n");
    return 1;
}

int32_t TestWaves()
{
    CSoundService& sound = SoundService();
    sound.StopAllSounds();
    TraceLog("Start testing waves\n");
    ForEachFile({"Wave22kH\\*.wav", "Wave22kH\\*\\*.wav", "Wave22kH\\*\\*\\*.wav", "Wave22kH\\*\\*\\*\\*.wav",
                 "Wave22kH\\*\\*\\*\\*\\*.wav", "Wave22kH\\*\\*\\*\\*\\*\\*.wav",
                 "Wave22kH\\*\\*\\*\\*\\*\\*\\*.wav"},
                [&sound](const char* file)
                {
                    void* wave = sound.WaveGet(AfterFirstFolder(file).c_str());
                    if (wave == nullptr)
                        return;
                    sound.PlayInterfaceSound(wave);
                    // Stopped before the release, so that the wave is not given back while it is
                    // still playing.
                    sound.StopAllSounds();
                    sound.WaveRelease(wave);
                });
    sound.StopAllSounds();
    TraceLog("End testing sounds\n");
    return 1;
}

// The two placing commands share TestCreateObjects and differ only in its flag. The unary plus
// turns each lambda into a plain function pointer, which cannot carry a captured flag, hence one
// lambda per command.
void RegisterDatabaseTestCommands()
{
    CConsoleVar objects;
    objects.InitCommandRetIntStr(ConsoleNames::TestObjects, &TestObjects)
        .SetHelp("Makes an object of every type from the record's category on (all and the research meshes "
                 "without a known record).");
    RegisterConsoleVar(objects);
    CConsoleVar create;
    create
        .InitCommandRetIntStr(ConsoleNames::TestCreateObjects,
                              +[](const char* name) { return TestCreateObjects(name, false); })
        .SetHelp("Places an object of every type on the current world for the local player.");
    RegisterConsoleVar(create);
    CConsoleVar createAll;
    createAll
        .InitCommandRetIntStr(ConsoleNames::TestCreateObjectsForAll,
                              +[](const char* name) { return TestCreateObjects(name, true); })
        .SetHelp("Places an object of every type on the current world, for the game's players in turn.");
    RegisterConsoleVar(createAll);
    CConsoleVar names;
    // Without a record name it checks every category.
    names.InitCommandRetIntStr(ConsoleNames::TestNames, &TestNames)
        .SetDefault("")
        .SetHelp("Reports the object types and research entries without a translated name.");
    RegisterConsoleVar(names);
    CConsoleVar textures;
    textures.InitCommandRetInt(ConsoleNames::TestTextures, &TestTextures).SetHelp("Loads every texture file.");
    RegisterConsoleVar(textures);
    CConsoleVar meshes;
    meshes.InitCommandRetInt(ConsoleNames::TestMeshes, &TestMeshes).SetHelp("Loads every mesh file.");
    RegisterConsoleVar(meshes);
    CConsoleVar waves;
    waves.InitCommandRetInt(ConsoleNames::TestWaves, &TestWaves).SetHelp("Loads and plays every wave file.");
    RegisterConsoleVar(waves);
}
