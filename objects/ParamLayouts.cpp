#include "objects/ParamLayouts.h"

#include "objects/CParLoadReport.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/units/RPGTypeFields.h"

namespace
{

// Name fields of the links of each layout.
constexpr int16_t kRaceInfoDataLinks[] = {3, 5, 7, 9, 11, 14, 16, 18, 30, 32, 34, 36, 38, 44};
constexpr int16_t kSpecialUpdateLinkDataLinks[] = {0};
constexpr int16_t kGenericLinks[] = {15, 17, 19, 21};
constexpr int16_t kBuildingLinks[] = {95, 97, 102, 104, 106, 108, 110};
constexpr int16_t k121Links[] = {52, 54, 60};
constexpr int16_t k40411Links[] = {34, 37, 40, 43};
constexpr int16_t kPassiveLinks[] = {34, 38, 40, 48};
constexpr int16_t kHarvesterLinks[] = {139};
constexpr int16_t kActiveLinks[] = {34, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 84, 86, 88, 90};
constexpr int16_t kEquipmentLinks[] = {27, 35};
constexpr int16_t kMissileLinks[] = {49, 54, 56};
constexpr int16_t kMoveableLinks[] = {94, 109, 111, 113, 115, 117, 119, 121, 131, 133};
constexpr int16_t k221Links[] = {50};
constexpr int16_t k14040211Links[] = {59};
// The smoke, follow-up and remains of an explosion: names in 17, 19 and 21, their ids in the fields after.
constexpr int16_t kExplosionLinks[] = {17, 19, 21};
constexpr int16_t kExplosionSequenceLinks[] = {26, 31, 36, 41, 46, 51, 56, 61};
constexpr int16_t k1040211Links[] = {51, 56};
constexpr int16_t k34040211Links[] = {68};
constexpr int16_t kMagicLinks[] = {48, 51, 54, 57, 59, 65, 67, 69, 73, 75, 79, 90, 97};
constexpr int16_t kRPGUnitLinks[] = {143, 148, 151, 153, 155, 157, 159, 161, 163,
                                     165, 167, 169, 171, 173, 175, 177, 179};
constexpr int16_t kRPGSkillTimeDataLinks[] = {7, 46, 50, 59};
constexpr int16_t kRPGSkillFightDataLinks[] = {8, 34, 38};
constexpr int16_t kArtefactHolderLinks[] = {67, 73};

// The layouts in registration order. A record is checked against the size of its own class and of every registered
// base, and receives the links of all of them: a CBuilding record gets the links of CGeneric, CActive and CBuilding.
// The skill fight data are sized among the mixed data records (type 8) but linked in their own category type.
constexpr CParamLayout kLayouts[] = {
    {"CRaceInfoData", ByType(10), 46, ByType(10), kRaceInfoDataLinks},
    {"CSoundPackData", ByType(8), 8, ByType(8), {}},
    {"CTalkPackData", ByType(8), 30, ByType(8), {}},
    {"CPlayerTalkPackData", ByType(8), 14, ByType(8), {}},
    {"CTalkPackDelaysData", ByType(8), 90, ByType(8), {}},
    {"CPlayerTalkPackDelaysData", ByType(8), 42, ByType(8), {}},
    {"CMusicPackData", ByType(8), 27, ByType(8), {}},
    {"CMeshButtonData", ByType(8), 5, ByType(8), {}},
    {"CExperienceLevelData", ByType(8), 12, ByType(8), {}},
    {"CSpecialUpdateLinkData", ByType(9), 2, ByType(9), kSpecialUpdateLinkDataLinks},
    {"CGeneric", ByClass(ClassIds::Generic), 23, ByClass(ClassIds::Generic), kGenericLinks},
    {"CBuilding", ByClass(ClassIds::Building), 125, ByClass(ClassIds::Building), kBuildingLinks},
    {"C121", ByClass(ClassIds::C121), 64, ByClass(ClassIds::C121), k121Links},
    {"CExpl", ByClass(ClassIds::Expl), 36, ByClass(ClassIds::Expl), kExplosionLinks},
    {"C40411", ByClass(ClassIds::C40411), 50, ByClass(ClassIds::C40411), k40411Links},
    {"CPassive", ByClass(ClassIds::Passive), 50, ByClass(ClassIds::Passive), kPassiveLinks},
    {"C11300111", ByClass(ClassIds::C11300111), 142, ByClass(ClassIds::C11300111), {}},
    {"CBuilder", ByClass(ClassIds::Builder), 142, ByClass(ClassIds::Builder), {}},
    {"CHarvester", ByClass(ClassIds::Harvester), 141, ByClass(ClassIds::Harvester), kHarvesterLinks},
    {"CActive", ByClass(ClassIds::Active), 92, ByClass(ClassIds::Active), kActiveLinks},
    {"C411", ByClass(ClassIds::C411), 33, ByClass(ClassIds::C411), {}},
    {"CEquipment", ByClass(ClassIds::Equipment), 37, ByClass(ClassIds::Equipment), kEquipmentLinks},
    {"CMissile", ByClass(ClassIds::Missile), 59, ByClass(ClassIds::Missile), kMissileLinks},
    {"CMapObject", ByClass(ClassIds::MapObject), 33, ByClass(ClassIds::MapObject), {}},
    {"C80000000", ByClass(ClassIds::C80000000), 23, ByClass(ClassIds::C80000000), {}},
    {"CMoveable", ByClass(ClassIds::Moveable), 135, ByClass(ClassIds::Moveable), kMoveableLinks},
    {"C1020411", ByClass(ClassIds::C1020411), 36, ByClass(ClassIds::C1020411), {}},
    {"CSmoke", ByClass(ClassIds::Smoke), 46, ByClass(ClassIds::Smoke), {}},
    {"C221", ByClass(ClassIds::LookRoundEquipment), 53, ByClass(ClassIds::LookRoundEquipment), k221Links},
    {"C40111", ByClass(ClassIds::C40111), 94, ByClass(ClassIds::C40111), {}},
    {"C4040211", ByClass(ClassIds::C4040211), 50, ByClass(ClassIds::C4040211), {}},
    {"C80111", ByClass(ClassIds::C80111), 93, ByClass(ClassIds::C80111), {}},
    {"C14040211", ByClass(ClassIds::C14040211), 68, ByClass(ClassIds::C14040211), k14040211Links},
    {"CExplosionSequence", ByClass(ClassIds::ExplosionSequence), 66, ByClass(ClassIds::ExplosionSequence),
     kExplosionSequenceLinks},
    {"C10211", ByClass(ClassIds::C10211), 50, ByClass(ClassIds::C10211), {}},
    {"CArtefact", ByClass(ClassIds::Artefact), 50, ByClass(ClassIds::Artefact), {}},
    {"C1040211", ByClass(ClassIds::C1040211), 61, ByClass(ClassIds::C1040211), k1040211Links},
    {"C1040111", ByClass(ClassIds::C1040111), 96, ByClass(ClassIds::C1040111), {}},
    {"CAnimationData", ByType(8), 207, ByType(8), {}},
    {"C34040211", ByClass(ClassIds::C34040211), 70, ByClass(ClassIds::C34040211), k34040211Links},
    {"C421", ByClass(ClassIds::C421), 53, ByClass(ClassIds::C421), {}},
    {"CMagic", ByClass(ClassIds::Magic), 100, ByClass(ClassIds::Magic), kMagicLinks},
    {"C10421", ByClass(ClassIds::C10421), 53, ByClass(ClassIds::C10421), {}},
    {"C2040111", ByClass(ClassIds::C2040111), 95, ByClass(ClassIds::C2040111), {}},
    {"C2040211", ByClass(ClassIds::C2040211), 50, ByClass(ClassIds::C2040211), {}},
    {"CSmokeFire", ByClass(ClassIds::SmokeFire), 57, ByClass(ClassIds::SmokeFire), {}},
    {"C8040211", ByClass(ClassIds::C8040211), 50, ByClass(ClassIds::C8040211), {}},
    {"CRPGUnit", ByClass(ClassIds::RPGUnit), 181, ByClass(ClassIds::RPGUnit), kRPGUnitLinks},
    {"CRPGSkillCommonData", ByType(8), 5, ByType(8), {}},
    {"CRPGSkillTimeData", ByType(11), 63, ByType(11), kRPGSkillTimeDataLinks},
    {"CRPGSkillFightData", ByType(8), 40, ByType(12), kRPGSkillFightDataLinks},
    {"CRPGStatusCommonData", ByType(8), 1, ByType(8), {}},
    {"CRPGStatusMaxHPData", ByType(8), 2, ByType(8), {}},
    {"CRPGStatusMaxMagicData", ByType(8), 2, ByType(8), {}},
    {"CRPGStatusArmourData", ByType(8), 6, ByType(8), {}},
    {"CRPGStatusStrenghtData", ByType(8), 2, ByType(8), {}},
    {"CArtefactHolder", ByClass(ClassIds::ArtefactHolder), 77, ByClass(ClassIds::ArtefactHolder), kArtefactHolderLinks},
    {"CShopUnit", ByClass(ClassIds::ShopUnit), 136, ByClass(ClassIds::ShopUnit), {}},
};

bool IsDataCategory(const CParCategory& category)
{
    return category.GetType() >= FirstDataCategoryType && category.GetType() <= LastDataCategoryType;
}

uint32_t ClassOf(const CParRecord& record)
{
    return static_cast<uint32_t>(record.GetInt(0));
}

// Whether a size or link entry applies to a record of a category.
bool SizeApplies(const CLayoutKey& key, const CParCategory& category, const CParRecord& record)
{
    if (key.kind == LayoutKeyKind::CategoryType)
        return category.GetType() == static_cast<int32_t>(key.key) && category.GetType() != CategoryTypeData &&
               category.GetType() != CategoryTypeSpecialLinks;
    return !IsDataCategory(category) && IsA(ClassOf(record), key.key);
}

bool LinkApplies(const CLayoutKey& key, const CParCategory& category, const CParRecord& record)
{
    if (key.kind == LayoutKeyKind::CategoryType)
        return category.GetType() == static_cast<int32_t>(key.key);
    return !IsDataCategory(category) && IsA(ClassOf(record), key.key);
}

// Exactly `fields` fields for a record keyed by its category type or of the layout's class itself, at least that
// many for a class derived from it. A passive piece of the class itself may add one word: a depot's capacity.
int CheckSize(const CParamLayout& layout, int32_t typeId, const CParRecord& record, CParLoadReport* report)
{
    const bool exact = layout.sizeKey.kind == LayoutKeyKind::CategoryType || ClassOf(record) == layout.sizeKey.key;
    const bool depot = exact && layout.sizeKey.kind != LayoutKeyKind::CategoryType &&
                       layout.sizeKey.key == ClassIds::Passive && record.GetFieldCount() == DepotFields::Capacity + 1;
    if (depot || (exact ? record.GetFieldCount() == layout.fields : record.GetFieldCount() >= layout.fields))
        return 1;
    if (report != nullptr)
        report->AddSizeMismatch(typeId, record, layout.name, layout.fields, !exact);
    return 0;
}

// Stores the id of the record named in the name field into the id field; 1 unless the name is unknown or there is
// no id field to receive it. Fields the record does not have hold nothing.
int ResolveLink(int32_t typeId, CParRecord& record, int32_t nameField, int32_t idField, CParLoadReport* report)
{
    const char* name = record.GetText(nameField);
    if (idField >= record.GetFieldCount())
    {
        if (name != nullptr && report != nullptr)
            report->AddUnknownLink(typeId, record, nameField, name);
        return name == nullptr ? 1 : 0;
    }
    const int32_t id = name != nullptr ? CParamDatabase::Instance().FindRecordByName(name) : -1;
    record.StoreId(idField, id);
    if (name == nullptr || id != -1)
        return 1;
    if (report != nullptr)
        report->AddUnknownLink(typeId, record, nameField, name);
    return 0;
}

int ResolveLinks(const CParamLayout& layout, int32_t typeId, CParRecord& record, CParLoadReport* report)
{
    int passed = 1;
    for (const int16_t nameField : layout.links)
        passed &= ResolveLink(typeId, record, nameField, nameField + 1, report);
    return passed;
}

// Calls f(category, type id, record) for every record of the database.
template <class F>
void ForEachRecord(F&& f)
{
    CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    for (int32_t c = 0; c < categories.GetSize(); ++c)
    {
        CParCategory& category = categories[c];
        for (int32_t r = 0; r < category.GetCount(); ++r)
            f(category, (c << 16) | (r & 0xFFFF), *category.GetRecord(r));
    }
}

// A layout made for one step of the check.
CParamLayout StepLayout(CLayoutKey key, int32_t fields, std::span<const int16_t> links)
{
    for (const CParamLayout& layout : kLayouts)
    {
        if (layout.sizeKey.kind == key.kind && layout.sizeKey.key == key.key)
            return {layout.name, key, fields, key, links};
    }
    return {"?", key, fields, key, links};
}

} // namespace

std::span<const CParamLayout> GetParamLayouts()
{
    return kLayouts;
}

// Each record is checked against the size entries in table order, then linked in table order. A record's checks
// read and write only that record, so going record by record gives what going entry by entry would.
int CheckDataClassLayouts(CParLoadReport* report)
{
    int verdict = 1;
    ForEachRecord(
        [&](const CParCategory& category, int32_t typeId, CParRecord& record)
        {
            for (const CParamLayout& layout : kLayouts)
            {
                if (SizeApplies(layout.sizeKey, category, record))
                    verdict &= CheckSize(layout, typeId, record, report);
            }
            for (const CParamLayout& layout : kLayouts)
            {
                if (!layout.links.empty() && LinkApplies(layout.linkKey, category, record))
                    verdict &= ResolveLinks(layout, typeId, record, report);
            }
        });
    return verdict;
}

namespace
{

int CheckStepSize(CLayoutKey key, int32_t fields, CParLoadReport* report)
{
    const CParamLayout layout = StepLayout(key, fields, {});
    int passed = 1;
    ForEachRecord(
        [&](const CParCategory& category, int32_t typeId, const CParRecord& record)
        {
            if (SizeApplies(layout.sizeKey, category, record))
                passed &= CheckSize(layout, typeId, record, report);
        });
    return passed;
}

int ResolveStepLinks(CLayoutKey key, int32_t nameField, int32_t idField, CParLoadReport* report)
{
    int passed = 1;
    ForEachRecord(
        [&](const CParCategory& category, int32_t typeId, CParRecord& record)
        {
            if (LinkApplies(key, category, record))
                passed &= ResolveLink(typeId, record, nameField, idField, report);
        });
    return passed;
}

} // namespace

int CheckCategoryLayoutSize(int32_t categoryType, int32_t fields, CParLoadReport* report)
{
    return CheckStepSize(ByType(categoryType), fields, report);
}

int CheckClassLayoutSize(uint32_t classId, int32_t fields, CParLoadReport* report)
{
    return CheckStepSize(ByClass(classId), fields, report);
}

int ResolveCategoryLinks(int32_t categoryType, int32_t nameField, int32_t idField, CParLoadReport* report)
{
    return ResolveStepLinks(ByType(categoryType), nameField, idField, report);
}

int ResolveClassLinks(uint32_t classId, int32_t nameField, int32_t idField, CParLoadReport* report)
{
    return ResolveStepLinks(ByClass(classId), nameField, idField, report);
}
