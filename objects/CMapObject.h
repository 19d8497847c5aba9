#pragma once

#include "objects/CGeneric.h"

#include <cstdint>

class C80000000;
class CW;

// The position of a cell's centre (cell * 256 + 128, 16-bit).
uint16_t CellCentre(int32_t cell);

// The root of the game objects that stand on the map. This declares its members and the operations it adds, with
// their default answers; placing enters the object into the current world's object grid (which holds a reference on
// it) and leaving takes it out again.
class CMapObject : public CGeneric
{
public:
    static constexpr int32_t GridProxies = 3;
    static constexpr int32_t PassCounters = 4;
    static constexpr int32_t DamageKinds = 5;
    // Record fields this class reads.
    enum : int32_t
    {
        FieldMaxHitPoints = 23,
        FieldArmour = 25,
        FieldTypeBits = 30,
        FieldMovementKind = 31,
        FieldMapSignKind = 32,
    };
    // Position-change flags of SetPosition: enter the grid at the new position, leave it at the old one.
    static constexpr int32_t PositionEnter = 0x1;
    static constexpr int32_t PositionLeave = 0x2;

    CMapObject();
    ~CMapObject() override;

    uint32_t GetClassId() const override;
    int32_t InitFromType(int32_t typeId) override;
    int32_t CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                      int32_t registerFlag) override;
    int32_t UnregisterNet(int32_t mode) override;
    CGeneric* GetMainObject() override;
    int32_t SetPosition(const CShort3& position, const CByte3& direction, int32_t flags) override;
    uint16_t GetPlayerMask() override;
    uint16_t GetHitPoints() override;
    uint16_t GetMaxHitPoints() override;

    // Operations added by map objects.
    virtual int32_t SetHolderObject(CGeneric* object);
    virtual int32_t UsesSpecialMapSymbol();
    virtual int32_t GetTypeBits8to11();
    virtual bool IsNetObject();
    virtual bool IsFindable();
    // Hits the object at an impact point with five damage values; answers the object when the hit killed it.
    virtual CMapObject* Hit(const CShort3& impact, int32_t slot, const int32_t damage[DamageKinds], int32_t unused);
    virtual int32_t GetDamageFactor();
    virtual void GridStep(int32_t value);
    virtual int32_t IsSeenBy(uint16_t playerMask);
    virtual void SetPlayerMask(uint16_t mask);
    virtual bool CountsAsUnowned();
    virtual int32_t GetTopHeight();
    virtual void SetHitPoints(uint16_t hitPoints);
    virtual uint16_t GetArmour(int32_t kind);
    virtual void GetPositionAndAlpha(CShort3& position, uint8_t& alpha);
    virtual bool IsObstacle(int32_t includeSpecial);
    virtual int32_t GetPositionForCell(CShort3& position, int32_t x, int32_t y);
    virtual void SetExtraByte(uint8_t value);
    virtual void OnDamaged();
    virtual bool IsExcludedFromLookups();

    // The explosion's cell-flag update of the world's cell layers.
    void MarkCellForPassive();
    void SetMaxHitPoints(uint16_t value);
    uint8_t GetExtraByte() const { return m_bExtra; }
    int32_t IsSingleCell() const { return m_nSingleCell; }
    uint16_t GetMovementKind() const { return m_wMovementKind; }
    int32_t GetMapSign() const { return m_nMapSign; }
    int32_t GetNetNumber() const { return m_nNetNumber; }
    // The world whose grid holds the object, or null.
    CW* GetGridWorld() const { return m_pGridWorld; }
    // The world is going: the object is no longer in its grid.
    void ForgetGridWorld(const CW* world);

protected:
    int32_t m_nReserved = -1;
    uint16_t m_wHitPoints = 0;
    uint16_t m_wMaxHitPoints = 0;
    C80000000* m_apProxies[GridProxies] = {};
    int32_t m_anPassStamps[PassCounters] = {};
    int32_t m_nSingleCell = 0;
    uint16_t m_wPlayerMask = 0;
    int32_t m_nLastSmokeTick = 0;
    uint8_t m_bExtra = 0;
    uint16_t m_wMovementKind = 0;
    int32_t m_nMapSign = 0;
    int32_t m_nNetNumber = -1;

private:
    CW* m_pGridWorld = nullptr;
};
