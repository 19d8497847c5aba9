// Reads a unit (class 0x300111, a harvester with its cargo item, a builder with its work target, a role-playing unit
// with its character and damage log, or a merchant with its stock) with its script
// instance, commands, targets, weapons, missiles and modules through an object archive from arbitrary bytes: every
// input must be refused or read, never crash; a unit read is stepped and saved again.
#include "app/state/LogicClasses.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "objects/C411.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "objects/equipment/CEquipment.h"
#include "objects/equipment/CMagic.h"
#include "objects/equipment/CWeapon.h"
#include "objects/harvest/CHarvester.h"
#include "objects/units/CBuilder.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/KeepingFactory.h"
#include "tools/partext/ParText.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr const char* kTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "Dev\Unit" @23 100 @109 "Anim"
record "Target" size 92 @0 0x111 @1 "Dev\Unit" @23 100
record "Anim" size 214 @19 1 @20 3 @212 2
record "Soldier" size 135 @0 0x300111 @1 "Dev\Unit" @23 100 @109 "Anim"
record "Swordsman" size 135 @0 0x300111 @1 "Dev\Unit" @23 100 @109 "Anim"
record "Bow" size 64 @0 0x121 @1 "Dev\Unit" @38 6 @52 "Arrow" @56 2 @57 1 @58 10
record "Arrow" size 59 @0 0x10411 @1 "Dev\Unit" @33 2 @38 20
record "Venom" size 59 @0 0x10411 @1 "Dev\Unit" @33 2 @47 10 @48 3
record "Sick" size 37 @0 0x1021 @1 "Dev\Unit" @24 -1
record "Reaper" size 141 @0 0x2300111 @1 "Dev\Unit" @23 50 @109 "Anim" @135 100 2 10 64
record "Gauge" size 37 @0 0x21 @1 "Dev\Unit"
record "Dummy" size 135 @0 0x300111 @1 "Dev\Unit" @23 1000 @93 2 @109 "Anim"
record "Lob" size 59 @0 0x10411 @1 "Dev\Unit" @33 3 @34 32 @38 10
record "Blast" size 59 @0 0x10411 @1 "Dev\Unit" @33 2 @36 1 @37 3 @38 768
record "Odd" size 59 @0 0x10411 @1 "Dev\Unit" @33 200 @34 16 @38 10
record "Engineer" size 142 @0 0x1300111 @1 "Dev\Unit" @23 50 @109 "Anim" @135 255 @136 5 @137 4 @138 1 @139 3 @140 6 @141 9
record "Hero" size 181 @0 0x4300111 @1 "Dev\Unit" @23 100 @25 10 20 30 96 0 @38 40 @62 "Sword" @109 "Anim" @135 10 @138 20
record "Grunt" size 135 @0 0x300111 @1 "Dev\Unit" @23 100 @49 40 @109 "Anim"
record "Merchant" size 136 @0 0x8300111 @1 "Dev\Unit" @23 100 @109 "Anim"
record "Sword" size 64 @0 0x121 @1 "Dev\Unit" @38 1 @52 "Cut" @56 1 @57 1
record "Cut" size 59 @0 0x10411 @1 "Dev\Unit" @33 1 @38 3 1 0 0 0
record "Potion" size 68 @0 0x14040211 @1 "Dev\Unit" @61 100 @62 2 @63 1
record "Beasts" size 100 @0 0x821 @1 "Dev\Unit" @24 -1 @37 17 @44 10 @47 100 @52 -1 @55 -1 @58 -1 @75 "Soldier" @77 2
record "Foot" size 135 @0 0x300111 @1 "Dev\Unit" @5 1 @23 100 @109 "Anim" @128 100
)";

// Makes units, plain active objects, commands and modules; units are deleted first.
void MakeUnitClasses(fuzzsupport::KeepingFactory& factory)
{
    factory.Make<CMoveable>(ClassIds::Moveable, 0);
    factory.Make<CHarvester>(ClassIds::Harvester, 0);
    factory.Make<CBuilder>(ClassIds::Builder, 0);
    factory.Make<CRPGUnit>(ClassIds::RPGUnit, 0);
    factory.Make<CShopUnit>(ClassIds::ShopUnit, 0);
    factory.Make<CEquipment>(ClassIds::Equipment, 1);
    factory.Make<CActive>(ClassIds::Active, 1);
    factory.Make<CCommand>(ClassIds::Command, 1);
    factory.Make<CWeapon>(ClassIds::C121, 1);
    // A magic item may hold a counted reference to a unit (its cast effect): it goes before the units.
    factory.Make<CMagic>(ClassIds::Magic, -1);
    factory.Make<CMissile>(ClassIds::Missile, 1);
    factory.Make<CCompiledScript>(CCompiledScript::ClassId, 2);
    // Units may hold each other in any order: everything they hold goes before any of them is deleted.
    factory.SetLetGo(
        [](CSerializable* object)
        {
            if (auto* active = dynamic_cast<CActive*>(object))
                active->ReleaseHeld(0);
            if (auto* unit = dynamic_cast<CMoveable*>(object))
            {
                for (CGeneric** held : {&unit->weapon, &unit->magicWeapon})
                {
                    if (*held != nullptr)
                        (*held)->Release();
                    *held = nullptr;
                }
                for (PoisonEntry& entry : unit->poisonList)
                {
                    if (entry.poisoner != nullptr)
                        entry.poisoner->Release();
                    entry.poisoner = nullptr;
                }
            }
            if (auto* command = dynamic_cast<CCommand*>(object))
                command->SetTarget(nullptr);
            if (auto* item = dynamic_cast<CWeapon*>(object))
                item->ReleaseHeld(0);
            if (auto* missile = dynamic_cast<CMissile*>(object))
                missile->Unlink();
        });
}

// The script of the seeds' unit: it keeps every command current.
class CKeepingScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    int32_t GetInstanceSize() const override { return 12; }
    bool HasCommand(int32_t command) const override { return command >= 5 && command <= 196; }
    int32_t RunCommand(CScriptInstance&, int32_t, const int32_t*, int32_t) override { return 1; }
};

void SetUp()
{
    static CKeepingScript keeper;
    const uint8_t keeperId[16] = {0x4B, 0x45, 0x45, 0x50};
    NativeScripts::Register(CGuid::FromBytes(keeperId), &keeper);
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    RegisterDefaultUnitScripts();
    LoadParTextIntoDatabase(kTypes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    static bool ready = (SetUp(), true);
    (void)ready;
    fuzzsupport::KeepingFactory factory;
    MakeUnitClasses(factory);
    // Each reference in the bytes takes at least four of them. The counts are raised before the archive closes:
    // closing lets go of references their readers did not keep, which must not free what a link still points to.
    CSerializable* object =
        fuzzsupport::ReadOneObject(factory, data, size, [&] { factory.HoldOn(static_cast<int32_t>(size / 4) + 4); });
    if (auto* unit = dynamic_cast<CMoveable*>(object))
    {
        unit->Step(1);
        uint8_t* out = nullptr;
        int32_t outSize = 0;
        {
            CObjectArchive writer(new CMemoryStream(&out, &outSize, CStream::ModeWrite));
            writer.SetClassFactory(&factory);
            writer.WriteObjectRef(unit);
        }
        delete[] out;
    }
    return 0;
}
