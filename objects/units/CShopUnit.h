#pragma once

#include "objects/units/CMoveable.h"

#include <cstdint>
#include <vector>

// A merchant: a unit with a stock of artefacts that it sells to and buys from role-playing units at prices made from
// the artefact types' prices and the percentages mission scripts set per price class.
class CShopUnit : public CMoveable
{
public:
    struct StockEntry
    {
        int32_t typeId = -1;
        // 0 put in by a script, 1 sold to the shop by a unit.
        int32_t origin = 0;
    };
    static constexpr int32_t OriginScript = 0;
    static constexpr int32_t OriginSoldByUnit = 1;
    // What a script may ask for: price classes below MaxPriceClass, at most MaxPiecesPerCall pieces a call.
    static constexpr int32_t MaxPriceClass = 256;
    static constexpr int32_t MaxPiecesPerCall = 65535;
    // The most pieces a shop holds: what would pass it is not taken, and a saved stock beyond it is damaged.
    static constexpr int32_t MaxStock = 65535;

    uint32_t GetClassId() const override;
    // After the unit's form: the stock, both modifier arrays and the four percentages.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    // Adds count pieces of a traded type (add; as many as fit below MaxStock), or removes up to count of them from
    // the end (either origin). 0 for a type that is not traded or a count outside 0..MaxPiecesPerCall.
    int32_t AddInventory(int32_t typeId, int32_t count, int32_t add);
    void RemovePlayerInventory();
    void RemoveAllInventory();
    // A class's modifier is set once: later sets keep the first value. 0 for a class outside 0..MaxPriceClass - 1.
    int32_t SetSoldPriceModifier(int32_t priceClass, int32_t percent);
    int32_t SetBuyPriceModifier(int32_t priceClass, int32_t percent);
    int32_t GetSoldPriceModifier(int32_t priceClass) const;
    int32_t GetBuyPriceModifier(int32_t priceClass) const;
    void SetSoldParams(int32_t percent, int32_t second);
    void SetBuyParams(int32_t percent, int32_t second);
    // What the shop asks for a piece, never below what it pays for one; and what it pays. Both stay within
    // 0..INT32_MAX whatever percentages a script set.
    int32_t GetSoldPrice(int32_t typeId, CGeneric* buyer) const;
    int32_t GetBuyPrice(int32_t typeId, CGeneric* seller) const;
    // The shop takes a piece from a unit: 1 and its price.
    int32_t BuyFromUnit(int32_t typeId, CGeneric* seller, int32_t& price);
    // The shop gives a piece for money: 1 and money = the price when money suffices, else 0 and money = 0.
    int32_t SellToUnit(int32_t typeId, CGeneric* buyer, int32_t& money);
    int32_t CanSellToUnit(int32_t typeId, CGeneric* buyer, int32_t money, int32_t& notEnoughMoney) const;
    int32_t CountInventory(int32_t typeId) const;
    int32_t CountInventoryTypes() const;
    const std::vector<StockEntry>& GetStock() const { return m_stock; }

    // Whether the type is one the shops trade (consumable artefacts and holders).
    static bool IsTraded(int32_t typeId);

private:
    int32_t FindStock(int32_t typeId) const;

    std::vector<StockEntry> m_stock;
    int32_t m_stockStep = 0;
    std::vector<int32_t> m_anSoldModifier;
    int32_t m_soldStep = 0;
    std::vector<int32_t> m_anBuyModifier;
    int32_t m_buyStep = 0;
    int32_t m_nSoldPercent = 0;
    int32_t m_nSoldSkillPercent = 100;
    int32_t m_nBuyPercent = 0;
    int32_t m_nBuySkillPercent = 100;
};
