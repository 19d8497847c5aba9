#pragma once

#include <cstdint>
#include <span>

class CParLoadReport;

// The data-class layouts of the parameter database: how many fields a record of each layout has, and which of its
// fields are links (a field holding the name of another record, followed by the field that receives that record's
// object-type id at load time). A layout applies either to every record of the categories of one type (the data
// classes) or to every object record whose class id is-a the layout's class (object records sit in categories of
// any type outside 8 to 12; their field 0 is the class id).
enum class LayoutKeyKind : uint8_t
{
    CategoryType,
    ClassId,
};

struct CLayoutKey
{
    LayoutKeyKind kind;
    uint32_t key; // a category type or a class id
};

constexpr CLayoutKey ByType(int32_t categoryType)
{
    return {LayoutKeyKind::CategoryType, static_cast<uint32_t>(categoryType)};
}
constexpr CLayoutKey ByClass(uint32_t classId)
{
    return {LayoutKeyKind::ClassId, classId};
}

struct CParamLayout
{
    const char* name; // a label; nothing looks layouts up by name
    CLayoutKey sizeKey;
    int32_t fields;
    CLayoutKey linkKey;             // the same as sizeKey but for one layout
    std::span<const int16_t> links; // name fields; each id field directly follows its name field
};

// The registered layouts in registration order.
std::span<const CParamLayout> GetParamLayouts();

// Category types exempt from the size check (the mixed data records and the special-update links) and the range
// of data types whose records are not object records.
inline constexpr int32_t CategoryTypeData = 8;
inline constexpr int32_t CategoryTypeSpecialLinks = 9;
inline constexpr int32_t CategoryTypeRaceInfo = 10;
inline constexpr int32_t FirstDataCategoryType = 8;
inline constexpr int32_t LastDataCategoryType = 12;

// Checks every record of the loaded database against the size of each layout and resolves every link; answers 1
// when every record matched and every link name was found, else 0. A report, when given, collects each problem.
int CheckDataClassLayouts(CParLoadReport* report = nullptr);

// The steps of the check, each 1 when every record it looked at passed.
// Object records of class classId or derived from it: exactly `fields` fields for classId itself, at least that
// many for a derived class.
int CheckClassLayoutSize(uint32_t classId, int32_t fields, CParLoadReport* report = nullptr);
// Every record of every category of the type: exactly `fields` fields (types 8 and 9 are not checked).
int CheckCategoryLayoutSize(int32_t categoryType, int32_t fields, CParLoadReport* report = nullptr);
// Links of every record of every category of the type, and of every object record is-a classId.
int ResolveCategoryLinks(int32_t categoryType, int32_t nameField, int32_t idField, CParLoadReport* report = nullptr);
int ResolveClassLinks(uint32_t classId, int32_t nameField, int32_t idField, CParLoadReport* report = nullptr);
