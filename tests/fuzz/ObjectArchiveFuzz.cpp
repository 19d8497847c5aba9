// Reads object references and an array of them from arbitrary bytes over a small registered class set and the
// game-object classes with the command record, effect sequences and a class derived from the active object (on a
// small parameter database), and walks everything that comes back: holders, kept targets, current commands and
// command lists, the buildings' queues, lights, units, tower units and linked buildings, build workers' targets,
// smoke puffs and the objects smoke follows, and debris trails;
// optionally a player's research store and a world's weather, which is then stepped.
#include "app/state/LogicClasses.h"
#include "core/CDynArray.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CObjectRefRule.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/CExplosionSequence.h"
#include "objects/CGeneric.h"
#include "objects/CGhostObject.h"
#include "objects/CParamDatabase.h"
#include "objects/CPassive.h"
#include "objects/CResearchStore.h"
#include "objects/ClassIds.h"
#include "objects/buildings/CBuilding.h"
#include "objects/effects/C40411.h"
#include "objects/effects/CSmoke.h"
#include "objects/placement/C10211.h"
#include "objects/placement/CBuildWorker.h"
#include "tests/core/ArchiveTestClasses.h"
#include "tools/partext/ParText.h"
#include "world/weather/CWorldWeather.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace
{

// Adds values read from the bytes without overflow: they may be anything.
template <class... T>
uint32_t Sum(T... values)
{
    return (static_cast<uint32_t>(values) + ...);
}

// Object types the game-object seeds name; the meshes are the development data's placeholders.
constexpr const char* kTypes = R"(
category type 5
record "FuzzThing" size 23 @0 0x1 @1 "Dev\Unit"
record "FuzzUnit" size 92 @0 0x111 @1 "Dev\Unit"
record "FuzzStone" size 50 @0 0x211 @1 "Dev\Stone"
record "FuzzBuilding" size 125 @0 0x10111 @1 "Dev\Building" @92 5
record "FuzzSite" size 125 @0 0x10111 @1 "Dev\Building" @92 7
record "FuzzFoundation" size 50 @0 0x10211 @1 "Dev\Stone" @23 100 @33 1
record "FuzzWall" size 50 @0 0x211 @1 "Dev\Stone" @23 100 @33 1
record "FuzzFence" size 50 @0 0x211 @1 "Dev\Stone" @23 100 @33 0x9000
record "Worker" size 135 @0 0x11300111 @1 "Dev\Unit" @23 50 @31 1 @109 "WorkAnim"
record "WorkAnim" size 260 @95 0 @96 2 @97 3 @98 6 @99 7 @100 9 @101 2 @102 0 @250 5 @251 8
record "Site" size 125 @0 0x10111 @1 "Dev\Building" @23 100 @92 7
record "FuzzBlast" size 36 @0 0x20411 @1 "Dev\Blast" @19 "FuzzFire" @33 4 @34 0x20
record "FuzzFire" size 36 @0 0x20411 @1 "Dev\Emitter" @33 0 @34 0x10
record "FuzzFollow" size 36 @0 0x1020411 @1 "Dev\EmitterEndless" @33 0 @34 0
record "FuzzSequence" size 66 @0 0x10002 @26 "FuzzBlast" @28 3 @31 "FuzzFire" @33 5
record "FuzzSmoke" size 46 @0 0x80411 @1 "Dev\Unit" @33 3 @37 400 400 400 @40 1 @41 10 300 10 @44 2 @45 100
record "FuzzSmokeFire" size 57 @0 0x1080411 @1 "Dev\Unit" @37 9 9 9 @40 2 @41 5 5 5 @46 3 @47 20 @48 5 0 0 0 0
record "FuzzTorch" size 37 @0 0x21 @1 "Dev\Emitter" @21 "FuzzStone" @23 "Dev\Emitter" @24 -1 @31 2
record "FuzzBow" size 64 @0 0x121 @1 "Dev\Emitter" @23 "Dev\Emitter" @38 6 @52 "FuzzArrow" @56 3 @57 9 @58 10 @60 "FuzzBlast"
record "FuzzArrow" size 59 @0 0x10411 @1 "Dev\Unit" @33 2 @38 20
record "FuzzDebris" size 50 @0 0x40411 @1 "Dev\Unit" @17 "FuzzSmoke" @19 "FuzzBlast" @34 "FuzzDebris" @46 30 @47 8 @48 10 @49 20
record "FuzzScenery" size 50 @0 0x40211 @1 "Dev\Windmill" @33 0x200000 @38 "FuzzSmoke" @40 "FuzzSmoke" @44 5 9 5 9
record "FuzzTouch" size 50 @0 0x4040211 @1 "Dev\Stone" @33 0x8000
record "FuzzCoin" size 68 @0 0x14040211 @1 "Dev\Stone" @33 0x8000 @50 10 @56 60 @57 0x80
record "FuzzChest" size 70 @0 0x34040211 @1 "Dev\Stone" @33 0x8000 @56 -1 @68 "FuzzTorch"
record "FuzzBird" size 50 @0 0x8040211 @1 "Dev\Bird" @33 0x400800C @36 40
record "FuzzZone" size 50 @0 0x2040211 @1 "Dev\Stone" @33 0x8000 @36 50 @37 3
record "FuzzGate" size 125 @0 0x10111 @1 "Dev\Building" @23 100 @92 4 @94 0x24010 @108 "FuzzDeck"
record "FuzzDeck" size 50 @0 0x211 @1 "Dev\Stone" @23 100 @33 3
record "Sign" size 37 @0 0x1021 @1 "Dev\Stone" @24 -1
record "FuzzAura" size 53 @0 0x221 @1 "Dev\Stone" @24 -1 @37 0x19 @38 2 @39 3 @40 4 @45 10 @50 "Sign"
record "FuzzTimed" size 53 @0 0x10421 @1 "Dev\Stone" @14 10 @24 -1 @33 -3
record "FuzzVest" size 53 @0 0x421 @1 "Dev\Stone" @24 -1 @45 50 @47 20 @49 3
record "FuzzSign" size 37 @0 0x1021 @1 "Dev\Stone" @24 -1
record "Pack" size 100 @0 0x821 @1 "Dev\Stone" @24 -1 @37 17 @44 10 @47 100 @52 -1 @55 -1 @58 -1 @75 "FuzzUnit"
record "Snare" size 77 @0 0x44040211 @1 "Dev\Stone" @52 1 5 90 40 0 0 0 0 @60 0 0 0 0 @64 2 5 30 @69 0 3 4 6 @73 "FuzzSequence" @75 0
record "Spikes" size 77 @0 0x44040211 @1 "Dev\Stone" @52 2 5 0 90 0 0 0 0 @60 0 0 0 0 @64 3 0 0 @69 0 3 4 6 @73 "FuzzBlast" @75 40
record "FuzzHelm" size 37 @0 0x21 @1 "Dev\Stone" @24 2
research grow 0
entry "FuzzLore" race 1
entry "FuzzCraft" race 1 prereq "FuzzLore"
)";

// A class of the fuzz target's own derived from the active object, loaded and saved by the active object's form.
constexpr uint32_t kFuzzActiveClass = 0x7F000111;

class FuzzActive : public CActive
{
public:
    uint32_t GetClassId() const override { return kFuzzActiveClass; }
};

void SetUpGameObjects()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    CClassRegistry::Program().Register(CClassInfo::For<FuzzActive>(kFuzzActiveClass));
    LoadParTextIntoDatabase(kTypes);
}

// The test classes, and the game-object classes of the program; keeps what it made until it is released or the
// factory dies, whatever the references read claim.
class FuzzFactory : public archivetest::TestFactory
{
public:
    // Objects read may hold counted references to each other in any pattern a damaged file gives (and counts that
    // are too low or too high): every count is pinned, every counted link cut, and only then is anything deleted.
    ~FuzzFactory() override
    {
        for (CSerializable* object : m_games)
        {
            if (auto* counted = dynamic_cast<CRefObject*>(object))
                counted->RaiseRefCount(PinnedCount);
        }
        for (CSerializable* object : m_games)
        {
            if (auto* active = dynamic_cast<CActive*>(object))
            {
                active->SetPlatoon(nullptr, 0);
                active->ReleaseHeld(0);
            }
            if (auto* map = dynamic_cast<CMapObject*>(object))
                map->Unlink();
            if (auto* foundation = dynamic_cast<C10211*>(object))
                foundation->ReleaseHeld(0);
            if (auto* ghost = dynamic_cast<CGhostObject*>(object))
            {
                ghost->ReleaseHeld(0);
                ghost->ReleaseSubGhosts();
            }
            if (auto* command = dynamic_cast<CCommand*>(object))
                command->SetTarget(nullptr);
        }
        for (CSerializable* object : m_games)
            delete object;
    }
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (TestFactory::IsRegistered(classId))
            return TestFactory::CreateObject(classId);
        if (!IsGameClass(classId))
            return nullptr;
        CSerializable* object = CClassRegistry::Program().CreateObject(classId);
        if (object != nullptr)
            m_games.insert(object);
        return object;
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return TestFactory::IsRegistered(classId) || IsGameClass(classId);
    }
    // A game object whose load failed may already be pointed to by objects read inside it: it stays until the
    // factory goes.
    void ReleaseObject(CSerializable* object) const override
    {
        if (m_games.count(object) == 0)
            TestFactory::ReleaseObject(object);
    }

private:
    static constexpr int32_t PinnedCount = 0x20000000;

    static bool IsGameClass(uint32_t classId)
    {
        return ((classId & 1) != 0 || classId == ClassIds::Command || classId == ClassIds::ExplosionSequence) &&
               CClassRegistry::Program().IsRegistered(classId);
    }

    mutable std::unordered_set<CSerializable*> m_games;
};

// Touches every object reachable from one that was read, so a stale pointer shows up under the sanitizers.
uint32_t Walk(CSerializable* root)
{
    uint32_t sum = 0;
    std::unordered_set<CSerializable*> seen;
    std::vector<CSerializable*> pending{root};
    while (!pending.empty())
    {
        CSerializable* object = pending.back();
        pending.pop_back();
        if (!object || !seen.insert(object).second)
            continue;
        sum += object->GetClassId();
        if (auto* game = dynamic_cast<CGeneric*>(object))
        {
            CShort3 position;
            uint8_t alpha = 0;
            game->GetWorldPosition(position, alpha);
            sum += Sum(position.x, alpha, game->GetTypeId());
            sum += game->GetPlayer() != nullptr ? 1 : 0;
            sum += game->GetMainObject() != nullptr ? 1 : 0;
            pending.push_back(game->GetHolder());
            if (auto* active = dynamic_cast<CActive*>(game))
            {
                sum += Sum(active->GetCommandIndex(), active->GetEquipmentCount());
                pending.push_back(active->GetKeptTarget());
                pending.push_back(active->GetCurrentCommand());
                for (CCommand* command : active->GetCommandList())
                    pending.push_back(command);
            }
            if (auto* worker = dynamic_cast<CBuildWorker*>(game))
            {
                sum += Sum(worker->GetWorkAnimFrames(), worker->GetWorkHitFrame(), worker->GetOwnWorkTargetKind(),
                           worker->IsWorking());
                pending.push_back(worker->GetWorkTarget());
            }
            if (auto* smoke = dynamic_cast<CSmoke*>(game))
            {
                sum += Sum(smoke->GetPhase(), smoke->GetPhaseTicks(), smoke->GetSmokeFlags());
                for (const CSmoke::Puff& puff : smoke->GetPuffs())
                    sum += Sum(puff.position.x, puff.life, smoke->GetPuffMesh(puff.meshIndex) != nullptr);
                pending.push_back(smoke->GetFollowed());
            }
            if (auto* debris = dynamic_cast<C40411*>(game))
            {
                sum += Sum(debris->GetVelX(), debris->GetVelZ(), debris->GetGrace());
                pending.push_back(debris->GetTrail());
            }
            if (auto* building = dynamic_cast<CBuilding*>(game))
            {
                sum += Sum(building->StepKind(), building->GetQueue().GetSize(), building->GetUpdateId());
                for (const CBuildingQueueEntry& entry : building->GetQueue())
                    sum += Sum(entry.typeId, entry.ticksLeft);
                for (CGeneric* light : building->GetLights())
                    pending.push_back(light);
                for (CGeneric* unit : building->GetUnitList())
                    pending.push_back(unit);
                pending.push_back(building->GetTowerUnit());
                pending.push_back(building->GetLinkedBuilding());
                pending.push_back(building->GetUnitInside());
                pending.push_back(building->GetBridgePart());
            }
        }
        if (auto* passive = dynamic_cast<CPassive*>(object))
        {
            // The side and slope are whatever the bytes say where the kind leaves them open.
            CShort3 at;
            at.SetU(0x1234, 0x0567, 0);
            sum += Sum(passive->GetSide(), passive->GetSlopeKind(), passive->GetHeightAtPos(at), passive->GetWallBits(),
                       passive->GetSeenBefore(), passive->GetPlacedBy());
            for (int32_t side = 0; side < 4; ++side)
                sum += static_cast<uint32_t>(passive->GetEdgeHeight(side));
        }
        if (auto* foundation = dynamic_cast<C10211*>(object))
        {
            // The fraction is whatever the bytes say (NaN too): its bits go into the sum, not its value.
            sum += Sum(foundation->GetWorkLeft(), foundation->GetWorkTotal(),
                       std::bit_cast<uint32_t>(foundation->GetHPFraction()));
            pending.push_back(foundation->GetHeldObject());
        }
        if (auto* sequence = dynamic_cast<CExplosionSequence*>(object))
            sum += Sum(sequence->GetTypeId(), sequence->GetPlayerMask(), sequence->GetTicks(), sequence->GetNextDelay(),
                       sequence->GetNextStage());
        if (auto* sequence = dynamic_cast<CExplosionSequence*>(object))
            sum += Sum(sequence->GetTypeId(), sequence->GetPlayerMask(), sequence->GetTicks(), sequence->GetNextDelay(),
                       sequence->GetNextStage());
        if (auto* command = dynamic_cast<CCommand*>(object))
        {
            sum += Sum(command->m_nCom, command->m_dwParam);
            pending.push_back(command->GetTarget());
        }
        if (auto* node = dynamic_cast<archivetest::Node*>(object))
        {
            sum += static_cast<uint32_t>(node->value);
            pending.push_back(node->first);
            pending.push_back(node->second);
        }
    }
    return sum;
}

// A weather read from the archive, then stepped without a world, asked and written again.
uint32_t LoadWeather(CObjectArchive& archive)
{
    CWorldWeather weather;
    if (weather.Load(archive) == 0)
        return 0;
    uint32_t sum = static_cast<uint32_t>(weather.GetEffectCount());
    for (int32_t tick = 0; tick < 3; ++tick)
        weather.Step(0);
    int32_t x = 0;
    int32_t y = 0;
    sum += Sum(weather.TestWeatherArea(10, 10, nullptr, 1), weather.GetStormEscapePoint(10, 10, 4, nullptr, 1, x, y), x,
               y);
    weather.RemoveCloud(10, 10);
    weather.RemoveHostileStorms(10, 10, nullptr);
    uint8_t* block = nullptr;
    int32_t size = 0;
    {
        CObjectArchive out(new CMemoryStream(&block, &size, CStream::ModeWrite));
        weather.Save(out);
    }
    delete[] block;
    return sum + static_cast<uint32_t>(size);
}

} // namespace

// The low four bits of the first byte tell how many references to read before the rest is read as an array of
// references; with bit 6 set a weather is read between the two (and stepped, queried and written again), with bit 7
// a player's research store after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    static bool ready = (SetUpGameObjects(), true);
    (void)ready;
    const int references = data[0] % 16;
    const bool researchStore = (data[0] & 0x80) != 0;
    const bool weather = (data[0] & 0x40) != 0;
    ++data;
    --size;
    FuzzFactory factory;
    int32_t length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size)
        std::memcpy(buffer, data, size);
    volatile uint32_t sink = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        for (int i = 0; i < references && archive.IsGood(); ++i)
        {
            CSerializable* object = nullptr;
            archive.ReadObjectRef(object);
            if (object)
                sink = sink + Walk(object);
        }
        if (weather && archive.IsGood())
            sink = sink + LoadWeather(archive);
        if (researchStore && archive.IsGood())
        {
            CResearchStore store;
            store.Load(archive);
            sink = sink + static_cast<uint32_t>(store.GetRace()) +
                   static_cast<uint32_t>(store.GetCompleted().GetSize()) +
                   static_cast<uint32_t>(store.GetAvailable().GetSize()) + static_cast<uint32_t>(store.GetWorldFlag(3));
            for (int32_t i = 0; i < CResearchStore::TypeArrays; ++i)
                sink = sink + static_cast<uint32_t>(store.GetTypeArray(i).GetSize());
        }
        CDynArray<CSerializable*, CObjectRefRule<CSerializable>> array;
        if (array.Load(archive))
        {
            for (int32_t i = 0; i < array.GetSize(); ++i)
                sink = sink + Walk(array[i]);
        }
    }
    delete[] buffer;
    return 0;
}
