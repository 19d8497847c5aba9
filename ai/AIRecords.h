#pragma once

#include "ai/AIStreams.h"
#include "ai/CAITable.h"
#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"

#include <cstdint>
#include <utility>

class CAIPlatoon;
class CStream;

// One counted reference to a game object: copying takes another reference, moving hands it over, dropping releases
// it. In a stream it is an object reference of the archive; a reference read back to an object that is not a T of
// class Base (0: any T) reads as none.
template <class T, uint32_t Base = 0>
class CAIRef
{
public:
    CAIRef() = default;
    // Takes a new reference to the object.
    explicit CAIRef(T* object) : m_object(object) { AddRefTo(object); }
    CAIRef(const CAIRef& other) : CAIRef(other.m_object) {}
    CAIRef(CAIRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    CAIRef& operator=(const CAIRef& other)
    {
        Reset(other.m_object);
        return *this;
    }
    CAIRef& operator=(CAIRef&& other) noexcept
    {
        if (this != &other)
            Adopt(std::exchange(other.m_object, nullptr));
        return *this;
    }
    ~CAIRef() { Adopt(nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Holds the object with a new reference (null: none), releasing the one held.
    void Reset(T* object = nullptr)
    {
        AddRefTo(object);
        Adopt(object);
    }
    // Holds the object with the reference the caller gives, releasing the one held.
    void Adopt(T* object)
    {
        T* old = m_object;
        m_object = object;
        if (old != nullptr)
            old->Release();
    }

    static constexpr int32_t MinStreamBytes = 4;
    static constexpr const char* ListName = "reference";
    void Save(CStream& stream) const { aistream::WriteRef(stream, m_object); }
    void Load(CStream& stream) { Adopt(aistream::ReadCountedRef<T, Base>(stream)); }

    friend bool operator==(const CAIRef& a, const CAIRef& b) { return a.m_object == b.m_object; }

private:
    static void AddRefTo(T* object)
    {
        if (object != nullptr)
            object->AddRef();
    }

    T* m_object = nullptr;
};

// A list of counted references (int32 count, int32 growth step, one archive reference each). A reference read back
// to an object of another class is dropped from the list (see aistream::ReadCountedRef).
template <class T, uint32_t Base = 0>
class CAIRefList : public CAITable<CAIRef<T, Base>>
{
public:
    using Ref = CAIRef<T, Base>;

    int Load(CStream& stream) override
    {
        int32_t count = 0;
        int32_t growBy = -1;
        const bool accepted = aistream::ReadListHeader(stream, Ref::MinStreamBytes, count, growBy, Ref::ListName);
        this->SetSize(0, accepted ? growBy : -1, 1);
        auto* archive = dynamic_cast<CObjectArchive*>(&stream);
        for (int32_t i = 0; accepted && i < count; ++i)
        {
            Ref entry;
            if (archive == nullptr)
                entry.Load(stream);
            else
            {
                CSerializable* read = nullptr;
                archive->ReadCountedObjectRef(read);
                T* object = read != nullptr ? aistream::OfClass<T, Base>(read) : nullptr;
                if (read != nullptr && object == nullptr)
                {
                    TraceLog("Computer player: a list entry of class 0x%x is dropped\n", read->GetClassId());
                    archive->GiveBackCountedRead(read);
                    continue;
                }
                entry.Adopt(object);
            }
            if (!stream.IsGood())
                break;
            this->Add(std::move(entry));
        }
        return 1;
    }

    // Appends a new counted reference to the object; answers its index.
    int32_t AddObject(T* object) { return this->Add(Ref(object)); }
    // The index of the first entry that holds the object, or -1.
    int32_t FindObject(const T* object) const
    {
        for (int32_t i = 0; i < this->GetSize(); ++i)
        {
            if ((*this)[i].Get() == object)
                return i;
        }
        return -1;
    }
};

// A building category the player may build.
struct CAIBuildingType
{
    // A placement-cell offset and two exit cells, relative to the footprint's top-left cell, for one facing.
    struct SDirection
    {
        int32_t placeDx = 0;
        int32_t placeDy = 0;
        int32_t exit1Dx = 0;
        int32_t exit1Dy = 0;
        int32_t exit2Dx = 0;
        int32_t exit2Dy = 0;
    };
    // Both values of an exit cell that does not exist.
    static constexpr int32_t NoExit = INT32_MIN;
    static constexpr int32_t DirectionCount = 4;

    uint32_t category = 0xFFFFFFFFu; // sort key: an object-type id with the low 16 bits clear
    int32_t kind = 0;
    CAIRef<CGeneric, ClassIds::Building> templateObject;
    int32_t roadSide = 0;
    int32_t width = 0;
    int32_t depth = 0;
    int32_t footprintClass = 0;
    SDirection directions[DirectionCount]; // headings 0, 64, 128, 192

    static constexpr int32_t MinStreamBytes = 4 + 4 + 4 + 16 + DirectionCount * 24;
    static constexpr const char* ListName = "building type";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A distinct footprint of the building types, with the state of its site search.
struct CAIFootprintClass
{
    int32_t width = 0;
    int32_t depth = 0;
    int32_t roadSide = 1;
    int32_t ringMin = 0;
    int32_t ringMax = 5;
    CShort3Array rebuildPoints; // cell x, cell y, level
    CShort3Array roadSegments;  // start cell x, start cell y, length

    static constexpr int32_t MinStreamBytes = 12 + 8 + 8 + 8;
    static constexpr const char* ListName = "footprint class";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A unit type the player may produce.
struct CAIUnitType
{
    enum EClass : int32_t
    {
        ClassHarvester = 0,
        ClassBuilder = 1,
        ClassFighterA = 2,
        ClassFighterB = 3,
        ClassOther = 4,
        ClassUnfit = 5,
    };

    uint32_t type = 0xFFFFFFFFu; // sort key
    int32_t unitClass = ClassUnfit;
    int32_t price = 0;
    int32_t producer = -1;
    int32_t rating = 0;
    int32_t count = 0;
    int32_t inProduction = 0;
    int32_t limitA = 0;
    int32_t limitB = 0;

    static constexpr int32_t MinStreamBytes = 4 + 8 + 4 + 20;
    static constexpr const char* ListName = "unit type";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// An order of the order list: a building, road, unit, bridge or equipment to make.
struct CAIOrder
{
    enum EKind : int32_t
    {
        KindNone = 0,
        KindBuilding = 1,
        KindRoad = 2,
        KindUnit = 3,
        KindBridge = 4,
        KindEquipment = 5,
    };

    int32_t kind = KindNone;
    int32_t id = -1;
    int32_t priority = 0;
    uint32_t creationTick = 0;
    int32_t waitingTime = 0;
    int32_t type = -1;
    int32_t siteX = -1;
    int32_t siteY = -1;
    int32_t siteLevel = -1;
    int32_t siteDirection = 0;
    int32_t doubleRoad = 0;
    int32_t spare = 0;
    int32_t roadCellsLaid = 0;
    int32_t clearSite = 0;
    int32_t waited = 0;
    int32_t dropWhenBlocked = 0;
    int32_t hintX = -1;
    int32_t hintY = -1;
    int32_t hintLevel = -1;
    int32_t hintRadius = 0;
    int32_t requiredDirection = -1;
    int32_t producer = -1;
    CShort3Array pending;
    CShort3Array done;
    uint8_t pieceKind = 0;
    int32_t repeatCount = 0;

    static constexpr int32_t MinStreamBytes = 20 + 4 + 60 + 4 + 8 + 8 + 1 + 4;
    static constexpr const char* ListName = "order";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// How many units of a type a script asked for, and how far production got.
struct CAIProdCount
{
    uint32_t type = 0xFFFFFFFFu; // sort key
    int32_t ordered = 0;
    int32_t produced = 0;
    int32_t wanted = 0;

    static constexpr int32_t MinStreamBytes = 4 + 12;
    static constexpr const char* ListName = "production count";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A lost building to put up again at its place. Its category is stored as a number, not by name.
struct CAILostBuilding
{
    int32_t category = 0;
    CShort3 place; // cell x, cell y, level
    uint8_t direction = 0;

    static constexpr int32_t MinStreamBytes = 4 + 6 + 1;
    static constexpr const char* ListName = "lost building";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A remembered place: a circle on one level with the ticks of the losses near it.
struct CAIPlace
{
    CShort3 centre;
    int32_t baseRadius = 0;
    int32_t radius = 0;
    int32_t maxRadius = 0;
    int32_t lifetime = 0;
    CIntArray ticks;

    static constexpr int32_t MinStreamBytes = 6 + 16 + 8;
    static constexpr const char* ListName = "place";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A watched cell: two objects and the tick of the last look.
struct CAIWatchedCell
{
    CAIRef<CGeneric> object;
    CAIRef<CGeneric> secondObject;
    int32_t cellKey = 0; // sort key, signed: cell x | cell y << 8 | level << 16
    int32_t tick = 0;

    static int32_t MakeKey(int32_t x, int32_t y, int32_t level) { return x | (y << 8) | (level << 16); }

    static constexpr int32_t MinStreamBytes = 4 + 4 + 4 + 4;
    static constexpr const char* ListName = "watched cell";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A route to an enemy.
struct CAIRoute
{
    CShort3 start;
    CShort3 target;
    int32_t crossing = 0;
    int32_t reached = 0;
    int32_t enemy = -1;
    CShort3Array path;

    static constexpr int32_t MinStreamBytes = 12 + 12 + 8;
    static constexpr const char* ListName = "route";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// A bridge site: the placement cells of its pieces and their footprint rectangles.
struct CAIBridgeSite
{
    CShort3Array positions;
    CDynArray<CInt4> rectangles;

    static constexpr int32_t MinStreamBytes = 8 + 8;
    static constexpr const char* ListName = "bridge site";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// An equipment category the player may equip its units with.
struct CAIEquipmentType
{
    uint32_t categoryKey = 0xFFFFFFFFu; // sort key: an object-type id with record index 0
    int32_t kind = 0;
    int32_t producer = -1;
    CIntArray items;
    int32_t passedLevels = 0;

    static constexpr int32_t MinStreamBytes = 4 + 4 + 4 + 4 + 4;
    static constexpr const char* ListName = "equipment type";
    void Save(CStream& stream) const;
    void Load(CStream& stream);
};

// Orders of the sorted tables (1: a comes before b).
// By the first 32-bit field, unsigned.
template <class T>
int FirstWordBefore(const T& a, const T& b);
template <>
inline int FirstWordBefore(const CAIBuildingType& a, const CAIBuildingType& b)
{
    return a.category < b.category ? 1 : 0;
}
template <>
inline int FirstWordBefore(const CAIUnitType& a, const CAIUnitType& b)
{
    return a.type < b.type ? 1 : 0;
}
template <>
inline int FirstWordBefore(const CAIProdCount& a, const CAIProdCount& b)
{
    return a.type < b.type ? 1 : 0;
}
template <>
inline int FirstWordBefore(const CAIEquipmentType& a, const CAIEquipmentType& b)
{
    return a.categoryKey < b.categoryKey ? 1 : 0;
}
// Higher priority first, then the older order.
inline int OrderBefore(const CAIOrder& a, const CAIOrder& b)
{
    return a.priority > b.priority || (a.priority == b.priority && a.creationTick < b.creationTick) ? 1 : 0;
}
inline int CellKeyBefore(const CAIWatchedCell& a, const CAIWatchedCell& b)
{
    return a.cellKey < b.cellKey ? 1 : 0;
}

using CAIBuildingTypeTable = CAISortedTable<CAIBuildingType, &FirstWordBefore<CAIBuildingType>>;
using CAIUnitTypeTable = CAISortedTable<CAIUnitType, &FirstWordBefore<CAIUnitType>>;
using CAIProdCountTable = CAISortedTable<CAIProdCount, &FirstWordBefore<CAIProdCount>>;
using CAIEquipmentTypeTable = CAISortedTable<CAIEquipmentType, &FirstWordBefore<CAIEquipmentType>>;
using CAIOrderTable = CAISortedTable<CAIOrder, &OrderBefore>;
using CAIWatchedCellTable = CAISortedTable<CAIWatchedCell, &CellKeyBefore>;
using CAIFootprintClassTable = CAITable<CAIFootprintClass>;
using CAILostBuildingTable = CAITable<CAILostBuilding>;
using CAIPlaceMemory = CAITable<CAIPlace>;
using CAIRouteTable = CAITable<CAIRoute>;
using CAIBridgeSiteList = CAITable<CAIBridgeSite>;
using CAIPlatoonList = CAIRefList<CAIPlatoon>;
using CAIBuildingList = CAIRefList<CGeneric, ClassIds::Building>;
