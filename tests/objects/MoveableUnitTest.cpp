// Units: set-up from the type, the animation record, the hook points of their type name and the saved form.
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ObjectCreation.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"
#include "objects/units/HookPointCache.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/objects/ObjectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// "Anim": animation 0 runs frames 2 to 4; the action frames of poses 0 to 2 are 0, 3 and 9 (9 is beyond the
// mesh's 5 frames). "Short" ends inside animation 0.
constexpr const char* kUnitTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "Hooked" @23 100 @109 "Anim"
record "Twin" size 135 @0 0x300111 @1 "Hooked" @23 100 @109 "Anim"
record "Target" size 92 @0 0x111 @1 "M1" @23 100
record "Shorty" size 135 @0 0x300111 @1 "M1" @23 100 @109 "Short"
record "Anim" size 214 @19 2 @20 4 @211 0 @212 3 @213 9
record "Short" size 20 @19 7
)";

// A unit script that keeps every command current.
class CKeepingScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    int32_t GetInstanceSize() const override { return 12; }
    // The range takes in command 12, which the round-trip test gives its unit.
    bool HasCommand(int32_t command) const override { return command >= 5 && command <= 196; }
    // Returns 1 whatever the command and leaves the instance and arguments alone, so the script
    // changes nothing in the state that gets saved.
    int32_t RunCommand(CScriptInstance&, int32_t, const int32_t*, int32_t) override { return 1; }
};

// Only four bytes are listed; the language fills the other twelve with zero. Registering,
// attaching and unregistering must all use this same id.
const uint8_t kKeeperId[16] = {0x4B, 0x45, 0x45, 0x50};

} // namespace

// Each test starts with the "Hooked" mesh, the type records above, an empty hook point cache and
// the built-in unit scripts. What is added on top of the base fixture is taken down in reverse
// order, before the base itself.
class MoveableUnit : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        CMeshInfo mesh = Mesh("Hooked", {5, 1, 1, 1});
        mesh.m_height = 40;
        // Three different values, one of them negative, so that swapped axes or a lost sign would
        // show in the hook point tests.
        mesh.m_slots[CMoveable::HookSlot].position = CShort3(10, -20, 30);
        m_meshes.Register(mesh);
        partest::LoadText(kUnitTypes);
        // An entry left from an earlier test would spoil the count of 1 that the sharing test
        // expects.
        HookPointCache::Clear();
        RegisterDefaultUnitScripts();
    }
    void TearDown() override
    {
        UnregisterDefaultUnitScripts();
        HookPointCache::Free();
        ObjectFixture::TearDown();
    }

    // The cast passes null on, so a refused creation reaches the caller as null. The caller owns
    // the returned reference and must release it. Tests that need a script instance call
    // CreateGameObject instead.
    static CMoveable* Make(const char* type)
    {
        return dynamic_cast<CMoveable*>(CreateObjectOfType(FindRecordByName(type)));
    }
};

TEST_F(MoveableUnit, SetUpFromTheType)
{
    CMoveable* unit = Make("Walker");
    ASSERT_NE(unit, nullptr);
    // This is the height that SetUp gave the "Hooked" mesh.
    EXPECT_EQ(unit->m_wHeightOffset, 40);
    EXPECT_EQ(unit->m_nReserved, -1);
    EXPECT_EQ(unit->frenzyTicks, -1);
    EXPECT_EQ(unit->lifeEndEffectType, -1);
    EXPECT_EQ(unit->m_reservedTypeId, -1);
    EXPECT_EQ(unit->abilityNumber, 255);
    EXPECT_EQ(unit->m_nSpecialMode, -1);
    EXPECT_EQ(unit->m_walkVariants, 255);
    EXPECT_EQ(unit->m_talk[2], 1);
    EXPECT_EQ(unit->RefusesCommands(), 0);
    // The frame starts at animation 0's first frame.
    EXPECT_EQ(unit->GetAnimFrame(0), 2);
    // Idle is -1, not 0: a count of 0 still makes the unit refuse commands, so code that clears
    // this state must not write 0.
    unit->frenzyTicks = 0;
    EXPECT_EQ(unit->RefusesCommands(), 1);
    unit->Release();
}

TEST_F(MoveableUnit, AnimationEntriesBeyondTheRecordAreZero)
{
    // Animation n has its first frame in field 19 + 2n and its last in field 20 + 2n. "Short" has
    // 20 fields, 0 to 19, so animation 0 keeps its first frame 7 while its last frame falls
    // outside and reads as 0.
    CMoveable* unit = Make("Shorty");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetAnimation(0).first, 7);
    EXPECT_EQ(unit->GetAnimation(0).last, 0);
    // Its first frame would be in field 19 + 80 = 99, far past the 20 fields. The two checks below
    // use the indexes just outside the range of animations.
    EXPECT_EQ(unit->GetAnimation(40).first, 0);
    EXPECT_EQ(unit->GetAnimation(-1).first, 0);
    EXPECT_EQ(unit->GetAnimation(UnitAnimationCount).first, 0);
    // Action frames start at field 211, so pose 5 would lie in field 216, also past the record's
    // end.
    EXPECT_EQ(unit->GetActionFrame(5), 0);
    unit->Release();
}

TEST_F(MoveableUnit, UnitsOfOneTypeNameShareTheirHookPoints)
{
    CMoveable* first = Make("Walker");
    CMoveable* second = Make("Walker");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The pointers are compared, not the contents: the second unit must get the very same block as
    // the first.
    EXPECT_EQ(first->GetHookPoints(), second->GetHookPoints());
    EXPECT_EQ(HookPointCache::GetCount(), 1);
    // The type is named "Walker", so finding it in capitals shows that the lookup ignores case.
    EXPECT_EQ(HookPointCache::Find("WALKER"), first->GetHookPoints());
    // "Twin" has the same field values as "Walker", mesh and animation record included. It still
    // gets hook points of its own, because the cache goes by type name and not by content.
    CMoveable* twin = Make("Twin");
    EXPECT_NE(twin->GetHookPoints(), first->GetHookPoints());
    // Pose 0 has action frame 0 and pose 1 frame 3: the point of slot 15; pose 2's frame 9 is past the frames.
    CShort3 point;
    for (int32_t pose : {0, 1})
    {
        first->GetHookPoint(pose, point);
        EXPECT_EQ(point, CShort3(10, -20, 30));
    }
    first->GetHookPoint(2, point);
    EXPECT_EQ(point, CShort3(0, 0, 0));
    // The count itself is the first pose number out of range; the call must still write the point,
    // as zeros.
    first->GetHookPoint(CMoveable::HookPointCount, point);
    EXPECT_EQ(point, CShort3(0, 0, 0));
    // At facing 0 the turned point is the point.
    first->GetRotatedHookPoint(0, point);
    EXPECT_EQ(point, CShort3(10, -20, 30));
    first->Release();
    second->Release();
    twin->Release();
}

TEST_F(MoveableUnit, SpecialRecordAddsFortyBytes)
{
    CMoveable* unit = Make("Walker");
    const size_t without = SaveObject(unit).size();
    // The trailing parentheses zero all the words. The test never deletes the array; it belongs to
    // the unit from here on.
    unit->m_pSpecialRecord = new int32_t[CMoveable::SpecialRecordWords]();
    // Forty bytes are ten 4-byte words, so index 9 is the last one, and finding it again shows
    // that the record was saved to its end.
    unit->m_pSpecialRecord[9] = 5;
    const std::vector<uint8_t> bytes = SaveObject(unit);
    EXPECT_EQ(bytes.size(), without + 40);
    auto* loaded = dynamic_cast<CMoveable*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->m_pSpecialRecord, nullptr);
    EXPECT_EQ(loaded->m_pSpecialRecord[9], 5);
    loaded->Release();
    unit->Release();
}

TEST_F(MoveableUnit, SaveLoadSaveIsByteIdentical)
{
    // Fully set up: the unit takes the built-in script of its role, then one that keeps its commands.
    auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), nullptr, 1, 0));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetScriptInstance(), nullptr);
    // The script is registered by its address, so this local must outlive the registration, which
    // the last line of the test ends.
    CKeepingScript keeper;
    NativeScripts::Register(CGuid::FromBytes(kKeeperId), &keeper);
    EXPECT_EQ(unit->AttachScriptById(CGuid::FromBytes(kKeeperId)), 1);
    unit->GetScriptInstance()->GetHostData()[8] = 0x5C;
    CGeneric* target = CreateObjectOfType(FindRecordByName("Target"));
    auto* command = new CCommand(12);
    command->SetTarget(target);
    unit->SetCommand(command);
    // The unit keeps the command through a reference of its own, so the test gives up the one it
    // got from new.
    command->Release();
    unit->SetStateQuiet(5);
    unit->SetOrder(20, target, static_cast<uint16_t>(3));
    // A plain assignment to a field takes no reference, so the one that the unit will give back
    // later is added by hand. The poison entry below needs the same.
    target->AddRef();
    unit->attackTarget = target;
    target->AddRef();
    unit->poisonList.push_back({12, 1.5f, target});
    // The top bit is set and the two halves differ, so a route cut to 32 bits, or with its halves
    // swapped, would not compare equal.
    unit->m_route = 0x8123456789ABCDEFull;
    unit->m_dwMoveFlags = 0x10000;
    unit->m_lean = -3;
    unit->actionPoint = CShort3(1, -2, 3);
    unit->m_actionTypeId = FindRecordByName("Target");
    unit->poisonCarry = 0.25f;
    unit->SetName(CWStr(u"Ada"));
    // Timed states running, a talk under way and modifiers from auras and items.
    unit->conversionTicks = 30;
    unit->conversionTotal = 60;
    unit->homePlayer = 2;
    unit->lifeTicks = 100;
    unit->lifeTotal = 200;
    unit->paralysisTicks = 5;
    unit->frenzyTicks = 7;
    const uint8_t talk[4] = {21, 2, 1, 0};
    std::copy(std::begin(talk), std::end(talk), unit->m_talk);
    unit->m_idleTime = 1500;
    unit->m_anItemArmour[1] = 20;
    unit->m_anArmourPercent[0] = -10;
    unit->timedArmourPercent[2] = 25;
    unit->timedArmourTicks = 40;
    unit->poissonArmour = 60;
    unit->SetMoveSpeed(-15);
    const std::vector<uint8_t> bytes = SaveObject(unit);
    // Without this variable the test writes no file. If the file can't be opened, for example
    // because the folder doesn't exist, the seed is skipped and the test goes on.
    if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
    {
        // Seeds of the unit-load fuzz target come from here.
        if (FILE* file = std::fopen((std::string(folder) + "/unit_with_script").c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    auto* loaded = dynamic_cast<CMoveable*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    // Equal bytes show that a second save repeats the first; the checks below show that the values
    // also landed in the right fields.
    EXPECT_EQ(SaveObject(loaded), bytes);
    EXPECT_EQ(loaded->m_route, 0x8123456789ABCDEFull);
    EXPECT_EQ(loaded->m_lean, -3);
    EXPECT_EQ(loaded->GetConversionTicks(), 30);
    EXPECT_EQ(loaded->GetLifeTicks(), 100);
    EXPECT_EQ(loaded->frenzyTicks, 7);
    EXPECT_EQ(loaded->GetTalkGroup(), 21);
    EXPECT_EQ(loaded->GetTalkElapsed(), 1500);
    EXPECT_EQ(loaded->timedArmourPercent[2], 25);
    EXPECT_EQ(loaded->GetMoveSpeed(), -15);
    ASSERT_EQ(loaded->poisonList.size(), 1u);
    // The target was saved through several fields but must come back as one object, so the
    // poisoner, the attack target and the command's target are compared as pointers.
    EXPECT_EQ(loaded->poisonList[0].poisoner, loaded->attackTarget);
    EXPECT_EQ(loaded->poisonList[0].damagePerTick, 1.5f);
    EXPECT_EQ(loaded->GetScriptCommand()->GetTarget(), loaded->attackTarget);
    EXPECT_EQ(loaded->GetAnimationRecord(), unit->GetAnimationRecord());
    EXPECT_EQ(loaded->GetHookPoints(), unit->GetHookPoints());
    // The saved count of the target includes this test's own reference.
    loaded->attackTarget->Release();
    // The extra reference is dropped first because the target is reached through the loaded unit.
    loaded->Release();
    unit->Release();
    target->Release();
    // Comes after both units are released, so that neither still has the script when its
    // registration ends.
    NativeScripts::Unregister(CGuid::FromBytes(kKeeperId));
}

TEST_F(MoveableUnit, SaveOfATypeWithoutItsAnimationRecordIsRefused)
{
    CMoveable* unit = Make("Walker");
    const std::vector<uint8_t> bytes = SaveObject(unit);
    // The bytes are taken and the unit released while the type is still whole; only then is the
    // record changed.
    unit->Release();
    auto* record = const_cast<CParRecord*>(GetParamRecord(FindRecordByName("Walker")));
    // An id of -1 stands for no record. The change is made in the shared type record, so it stops
    // both loading the old bytes and creating a new unit; SetUp loads the records afresh for the
    // next test.
    record->StoreId(UnitTypeFields::AnimationRecord, -1);
    EXPECT_EQ(LoadObject(bytes), nullptr);
    EXPECT_EQ(Make("Walker"), nullptr);
}

// "Gait": lead-in 5 runs 10-12, loop 6 13-15, 7 20-22, plain 9 30-31, camouflaged lead-in 16 24-25 and loop 17
// 28-26, plain 19 33-32; 21 starts at 50, past the mesh's 40 frames.
TEST_F(MoveableUnit, LetsGoOfWhatItHoldsByModeAndWorld)
{
    AddWorld(0);
    AddWorld(1);
    CPlayer* here = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    CPlayer* there = AddPlayer(1, CGamePlayer::ControlHuman, 1);
    CMoveable* unit = Make("Walker");
    CGeneric* near = CreateObjectOfType(FindRecordByName("Target"));
    CGeneric* far = CreateObjectOfType(FindRecordByName("Target"));
    ASSERT_TRUE(unit != nullptr && near != nullptr && far != nullptr);
    // The owners decide the worlds: near belongs to world 0 through its player and far to world 1,
    // so removing world 0 may only touch fields that hold near.
    ASSERT_TRUE(near->SetPlayer(here) && far->SetPlayer(there));
    // Does not release what the field held before, so it may only be used on an empty field.
    auto hold = [](CGeneric*& field, CGeneric* object)
    {
        object->AddRef();
        field = object;
    };
    hold(unit->attackTarget, near);
    hold(unit->towerActionTarget, near);
    unit->towerAction = 5;
    hold(unit->m_pLinkedObject, far);
    hold(unit->master, near);
    hold(unit->m_pOrderTarget, far);

    // A world that goes takes the targets owned there; the master stays until the unit leaves for good.
    unit->OnWorldRemoved(here->GetWorld());
    EXPECT_EQ(unit->attackTarget, nullptr);
    EXPECT_EQ(unit->towerActionTarget, nullptr);
    // The action is cleared together with its target, so no action is left without an object to
    // work on.
    EXPECT_EQ(unit->towerAction, 0);
    EXPECT_EQ(unit->m_pLinkedObject, far);
    EXPECT_EQ(unit->m_pOrderTarget, far);
    // Mode 1 lets go of the order target but keeps the linked object and the master; mode 0,
    // further down, lets go of those too.
    unit->ReleaseHeld(1);
    EXPECT_EQ(unit->m_pOrderTarget, nullptr);
    EXPECT_EQ(unit->m_pLinkedObject, far);
    EXPECT_EQ(unit->master, near);
    unit->ReleaseHeld(0);
    EXPECT_EQ(unit->m_pLinkedObject, nullptr);
    EXPECT_EQ(unit->master, nullptr);
    // The unit took three references to near and two to far, so the counts went from 1 to 4 and 3.
    // The world's removal gave back two of near, mode 1 one of far, and mode 0 the last of each.
    EXPECT_EQ(near->GetRefCount(), 1);
    EXPECT_EQ(far->GetRefCount(), 1);
    unit->Release();
    near->Release();
    far->Release();
}

TEST_F(MoveableUnit, ARegisteredUnitMovesToItsNewOwnersLists)
{
    AddWorld(0);
    CPlayer* from = AddPlayer(0, CGamePlayer::ControlHuman, 0);
    CPlayer* to = AddPlayer(1, CGamePlayer::ControlHuman, 0);
    auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), from, 1, 0));
    auto* loose = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), from, 1, 0));
    ASSERT_TRUE(unit != nullptr && loose != nullptr);
    from->OnUnitCreated(unit, 1, nullptr);
    // Only this unit is entered in its owner's lists and flagged; the other one is left out on
    // purpose. ChangeOwner must treat the two differently.
    unit->m_dwMoveFlags |= CMoveable::MoveRegistered;

    unit->ChangeOwner(to);
    loose->ChangeOwner(to);
    EXPECT_EQ(unit->GetPlayer(), to);
    // A player without units has a null list here, not an empty one, so the pointer must be
    // checked before the size is asked for.
    EXPECT_EQ(*from->GetUnits(), nullptr);
    EXPECT_EQ(from->m_statistics.m_unitsLostByRemoval, 1);
    ASSERT_NE(*to->GetUnits(), nullptr);
    EXPECT_EQ((*to->GetUnits())->GetSize(), 1);
    EXPECT_EQ(to->m_statistics.m_unitsGainedByCreation, 1);
    EXPECT_NE(unit->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    // A unit in no list stays out of them.
    EXPECT_EQ(loose->GetPlayer(), to);
    EXPECT_EQ(loose->m_dwMoveFlags & CMoveable::MoveRegistered, 0u);
    // The unit leaves its owner's lists before it is released. The loose one was never entered and
    // needs no such call.
    to->OnUnitDestroyed(unit, 1);
    unit->Release();
    loose->Release();
}

class UnitWalkAnimation : public MoveableUnit
{
protected:
    void SetUp() override
    {
        MoveableUnit::SetUp();
        m_meshes.Register(Mesh("Long", {40, 1, 1, 1}));
        // The two types differ only in field 92, whose 0x4000 turns the lead-in on. In "Gait"
        // animation n again starts at field 19 + 2n: 5 at field 29, 16 at 51 and 21 at 61, which
        // is why the record needs 63 fields.
        partest::LoadText(R"(
category type 5
record "Strider" size 135 @0 0x300111 @1 "Long" @23 100 @92 0x4000 @109 "Gait"
record "Plodder" size 135 @0 0x300111 @1 "Long" @23 100 @109 "Gait"
record "Gait" size 63 @29 10 @30 12 @31 13 @32 15 @33 20 @34 22 @37 30 @38 31 @51 24 @52 25 @53 28 @54 26 @57 33 @58 32 @61 50 @62 51
)");
    }

    struct Frames
    {
        uint32_t flags;
        uint16_t first;
        uint16_t last;
        int16_t delta;
        uint16_t frame;
    };
    // A failure would be reported at the lines in this helper, so callers pass their own __LINE__
    // to show which step went wrong.
    static void Expect(CMoveable* unit, const Frames& want, int line)
    {
        EXPECT_EQ(unit->m_dwAnimFlags, want.flags) << "line " << line;
        EXPECT_EQ(unit->m_wAnimFirst, want.first) << "line " << line;
        EXPECT_EQ(unit->m_wAnimLast, want.last) << "line " << line;
        EXPECT_EQ(unit->m_wAnimDelta, want.delta) << "line " << line;
        EXPECT_EQ(unit->GetAnimFrame(0), want.frame) << "line " << line;
    }
};

TEST_F(UnitWalkAnimation, LeadInTurnsIntoALoopThatARepeatedRequestKeeps)
{
    CMoveable* unit = Make("Strider");
    ASSERT_NE(unit, nullptr);
    constexpr uint32_t leadIn = CMoveable::AnimLeadIn;
    constexpr uint32_t loop = CMoveable::AnimLoop;
    // Entry 1 picks animation 5 here, and the frame jumps to its first, 10.
    unit->SelectAnimation(1, 0);
    Expect(unit, {leadIn, 10, 12, 1, 10}, __LINE__);
    // A loop asked for while the lead-in runs changes nothing.
    unit->SelectAnimation(3, 0);
    Expect(unit, {leadIn, 10, 12, 1, 10}, __LINE__);
    unit->AdvanceAnimation();
    unit->AdvanceAnimation();
    Expect(unit, {leadIn, 10, 12, 1, 12}, __LINE__);
    // The frame stands on 12, the last of the lead-in, so this step goes on to animation 6 at
    // frame 13 and does not return to 10.
    unit->AdvanceAnimation();
    Expect(unit, {loop, 13, 15, 1, 13}, __LINE__);
    unit->AdvanceAnimation();
    // The same loop again, by entry 2 (animation 7 counts as 6) or 3, keeps the frame.
    for (int32_t index : {2, 3, 4})
    {
        unit->SelectAnimation(index, 0);
        Expect(unit, {loop, 13, 15, 1, 14}, __LINE__);
    }
    // From 14 the first step reaches 15, the loop's last frame, and the second wraps to 13.
    unit->AdvanceAnimation();
    unit->AdvanceAnimation();
    Expect(unit, {loop, 13, 15, 1, 13}, __LINE__);
    // A plain animation clears both flags and keeps the frame step.
    unit->SelectAnimation(0, 0);
    Expect(unit, {0, 30, 31, 1, 30}, __LINE__);
    // An entry past the mesh's frames sets the frames but not the frame.
    unit->SelectAnimation(0, 12);
    // With 0 as second argument entry 0 picked animation 9; with 12 it picks 9 + 12 = 21. That one
    // starts at 50, past the 40 frames, so the frame stays at 30.
    Expect(unit, {0, 50, 51, 1, 30}, __LINE__);
    unit->Release();
}

TEST_F(UnitWalkAnimation, CamouflagedAndPlainTypes)
{
    CMoveable* unit = Make("Strider");
    ASSERT_NE(unit, nullptr);
    // The flag must be set before the selection, which then takes animation 16 where it would
    // otherwise take 5.
    unit->m_dwMoveFlags |= CMoveable::MoveCamouflaged;
    unit->SelectAnimation(1, 0);
    Expect(unit, {CMoveable::AnimLeadIn, 24, 25, 1, 24}, __LINE__);
    // The first step goes from 24 to 25, the second leaves the lead-in for animation 17. Its first
    // frame 28 lies above its last, 26, so the step becomes -1.
    unit->AdvanceAnimation();
    unit->AdvanceAnimation();
    // The camouflaged loop runs backwards.
    Expect(unit, {CMoveable::AnimLoop, 28, 26, -1, 28}, __LINE__);
    unit->AdvanceAnimation();
    Expect(unit, {CMoveable::AnimLoop, 28, 26, -1, 27}, __LINE__);
    // A plain animation keeps the step it found.
    unit->SelectAnimation(0, 0);
    Expect(unit, {0, 33, 32, -1, 33}, __LINE__);
    unit->Release();
    // Without the lead-in flag entry 1 is a plain animation and neither flag is set.
    CMoveable* plodder = Make("Plodder");
    ASSERT_NE(plodder, nullptr);
    plodder->SelectAnimation(1, 0);
    // The step is 0 because no lead-in or loop has set one on this unit.
    Expect(plodder, {0, 10, 12, 0, 10}, __LINE__);
    plodder->SelectAnimation(3, 0);
    // With a step of 0 advancing leaves the frame at 13.
    plodder->AdvanceAnimation();
    Expect(plodder, {0, 13, 15, 0, 13}, __LINE__);
    plodder->Release();
}
