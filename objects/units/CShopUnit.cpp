/*
 * Keeps a merchant's stock as one entry per piece, each with a type id and an origin, and works
 * out prices from the type's record on every call. Scripts fill and empty the stock; trading goes
 * through BuyFromUnit, which appends a piece, and SellToUnit, which finds one, prices it and takes
 * it out. A price is the record's price changed first by the modifier of its price class, then by
 * the shop-wide percentage. Save and Load carry this state after the CMoveable part in one fixed
 * order.
 */
#include "objects/units/CShopUnit.h"

#include "core/CStream.h"
#include "core/TraceLog.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/RPGTypeFields.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace
{

// Answers null when the type has no record or its class is neither of the two traded ones. The
// pricing methods read record words by fixed index, and this class check is what gives those
// indexes their meaning.
const CParRecord* TradedRecord(int32_t typeId)
{
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr)
        return nullptr;
    const auto classId = static_cast<uint32_t>(record->GetInt(0));
    if (!IsA(classId, ClassIds::C14040211) && !IsA(classId, ClassIds::ArtefactHolder))
        return nullptr;
    return record;
}

// x + x * p / 100, truncating, in 64 bits; a price is never negative and never past INT32_MAX.
int32_t AddPercent(int64_t x, int64_t percent)
{
    // Multiplying before dividing keeps the fraction until the end: 99 with 10 percent is 99 + 990
    // / 100 = 108. A percentage below -100 would turn a price negative, so 100 with -150 gives -50
    // and is clamped to 0.
    const int64_t value = x + x * percent / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

int32_t SetModifier(std::vector<int32_t>& modifiers, int32_t priceClass, int32_t percent, const char* name)
{
    if (priceClass < 0 || priceClass >= CShopUnit::MaxPriceClass)
    {
        TraceLog("\nError in script -> %s(%d,%d): price class out of range\n", name, priceClass, percent);
        return 0;
    }
    if (static_cast<size_t>(priceClass) < modifiers.size())
        return 1;
    // The array grows just far enough to hold the class and fills the gap with 0: setting class 3
    // on an empty array gives 0, 0, 0, percent.
    modifiers.resize(static_cast<size_t>(priceClass) + 1, 0);
    modifiers[static_cast<size_t>(priceClass)] = percent;
    return 1;
}

// A class without an entry, negative ones included, answers 0, which AddPercent takes as no
// change.
int32_t GetModifier(const std::vector<int32_t>& modifiers, int32_t priceClass)
{
    return priceClass >= 0 && static_cast<size_t>(priceClass) < modifiers.size()
               ? modifiers[static_cast<size_t>(priceClass)]
               : 0;
}

void SaveInts(CStream& stream, const std::vector<int32_t>& values, int32_t step)
{
    stream.WriteInt(static_cast<int32_t>(values.size())).WriteInt(step);
    for (const int32_t value : values)
        stream.WriteInt(value);
}

bool LoadInts(CStream& stream, std::vector<int32_t>& values, int32_t& step)
{
    int32_t count = 0;
    int32_t readStep = 0;
    stream.ReadInt(count).ReadInt(readStep);
    // The count is checked before it sizes the vector. At four bytes a value, 10 values need a
    // readable bound of at least 40.
    if (!stream.IsGood() || count < 0 || count > CShopUnit::MaxPriceClass ||
        int64_t{count} * 4 > stream.GetReadableBound())
        return false;
    // A stored step of -1 keeps the step the shop already has.
    if (readStep != -1)
        step = readStep;
    values.assign(static_cast<size_t>(count), 0);
    for (int32_t& value : values)
        stream.ReadInt(value);
    return stream.IsGood();
}

} // namespace

uint32_t CShopUnit::GetClassId() const
{
    return ClassIds::ShopUnit;
}

bool CShopUnit::IsTraded(int32_t typeId)
{
    return TradedRecord(typeId) != nullptr;
}

int CShopUnit::Save(CStream& stream)
{
    if (CMoveable::Save(stream) == 0)
        return 0;
    stream.WriteInt(static_cast<int32_t>(m_stock.size())).WriteInt(m_stockStep);
    for (const StockEntry& entry : m_stock)
    {
        WriteTypeIdAsName(stream, entry.typeId);
        stream.WriteInt(entry.origin);
    }
    SaveInts(stream, m_anSoldModifier, m_soldStep);
    SaveInts(stream, m_anBuyModifier, m_buyStep);
    stream.WriteInt(m_nSoldPercent).WriteInt(m_nSoldSkillPercent).WriteInt(m_nBuyPercent).WriteInt(m_nBuySkillPercent);
    return stream.IsGood() ? 1 : 0;
}

int CShopUnit::Load(CStream& stream)
{
    if (CMoveable::Load(stream) == 0)
        return 0;
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    // An entry is at least its name's length and its origin.
    if (!stream.IsGood() || count < 0 || count > MaxStock || int64_t{count} * 8 > stream.GetReadableBound())
    {
        TraceLog("Saved shop refused: %d stock entries\n", count);
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    if (step != -1)
        m_stockStep = step;
    m_stock.clear();
    // The loop ends early once the stream fails; LoadInts then finds the bad stream and Load
    // answers 0.
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        StockEntry entry;
        ReadTypeIdByName(stream, entry.typeId);
        stream.ReadInt(entry.origin);
        m_stock.push_back(entry);
    }
    // The sold modifiers come before the buy ones, as in Save. Both lists have the same form, so
    // swapped calls would exchange them unnoticed.
    if (!LoadInts(stream, m_anSoldModifier, m_soldStep) || !LoadInts(stream, m_anBuyModifier, m_buyStep))
    {
        TraceLog("Saved shop refused: bad price modifiers\n");
        stream.SetState(CStream::StateNotAllowed);
        return 0;
    }
    stream.ReadInt(m_nSoldPercent).ReadInt(m_nSoldSkillPercent).ReadInt(m_nBuyPercent).ReadInt(m_nBuySkillPercent);
    return stream.IsGood() ? 1 : 0;
}

int32_t CShopUnit::AddInventory(int32_t typeId, int32_t count, int32_t add)
{
    if (!IsTraded(typeId))
        return 0;
    if (count < 0 || count > MaxPiecesPerCall)
    {
        TraceLog("\nError in script -> (%08X)->AddInventoryToShop(%d,%d)\n", typeId, count, add);
        return 0;
    }
    if (add != 0)
    {
        // With 65530 pieces in stock the room is 5, so a request for 10 adds 5 and still answers
        // 1.
        const int64_t room = std::max<int64_t>(0, MaxStock - static_cast<int64_t>(m_stock.size()));
        m_stock.insert(m_stock.end(), static_cast<size_t>(std::min<int64_t>(count, room)),
                       StockEntry{typeId, OriginScript});
        return 1;
    }
    // Walking down from the end means an erase moves only entries already visited, so no index is
    // skipped. Removing 2 of type A from A, B, A, A leaves A, B.
    for (size_t i = m_stock.size(); i > 0 && count > 0; --i)
    {
        if (m_stock[i - 1].typeId == typeId)
        {
            m_stock.erase(m_stock.begin() + static_cast<std::ptrdiff_t>(i - 1));
            --count;
        }
    }
    return 1;
}

// Looks at the origin alone, so pieces put in by a script stay even when a unit sold the shop the
// same type.
void CShopUnit::RemovePlayerInventory()
{
    std::erase_if(m_stock, [](const StockEntry& entry) { return entry.origin == OriginSoldByUnit; });
}

void CShopUnit::RemoveAllInventory()
{
    m_stock.clear();
}

int32_t CShopUnit::SetSoldPriceModifier(int32_t priceClass, int32_t percent)
{
    return SetModifier(m_anSoldModifier, priceClass, percent, "SetArtefactSoldPriceModifier");
}

int32_t CShopUnit::SetBuyPriceModifier(int32_t priceClass, int32_t percent)
{
    return SetModifier(m_anBuyModifier, priceClass, percent, "SetArtefactBuyPriceModifier");
}

int32_t CShopUnit::GetSoldPriceModifier(int32_t priceClass) const
{
    return GetModifier(m_anSoldModifier, priceClass);
}

int32_t CShopUnit::GetBuyPriceModifier(int32_t priceClass) const
{
    return GetModifier(m_anBuyModifier, priceClass);
}

void CShopUnit::SetSoldParams(int32_t percent, int32_t second)
{
    m_nSoldPercent = percent;
    m_nSoldSkillPercent = second;
}

void CShopUnit::SetBuyParams(int32_t percent, int32_t second)
{
    m_nBuyPercent = percent;
    m_nBuySkillPercent = second;
}

// The two percentages compound, each step truncating: a price of 200 with a class modifier of 10
// and a shop percentage of -50 becomes 220, then 110.
int32_t CShopUnit::GetBuyPrice(int32_t typeId, CGeneric*) const
{
    const CParRecord* record = TradedRecord(typeId);
    if (record == nullptr)
        return 0;
    const int32_t price = record->GetInt(TradedItemFields::Price);
    const int32_t base = AddPercent(price, GetBuyPriceModifier(record->GetInt(TradedItemFields::PriceClass)));
    return AddPercent(base, m_nBuyPercent);
}

int32_t CShopUnit::GetSoldPrice(int32_t typeId, CGeneric* buyer) const
{
    const CParRecord* record = TradedRecord(typeId);
    if (record == nullptr)
        return 0;
    const int32_t price = record->GetInt(TradedItemFields::Price);
    const int32_t base = AddPercent(price, GetSoldPriceModifier(record->GetInt(TradedItemFields::PriceClass)));
    // Without this floor, percentages giving a sold price of 80 and a buy price of 100 would let a
    // unit buy a piece and sell it back for 20 more. With it the shop asks 100.
    return std::max(AddPercent(base, m_nSoldPercent), GetBuyPrice(typeId, buyer));
}

int32_t CShopUnit::BuyFromUnit(int32_t typeId, CGeneric* seller, int32_t& price)
{
    price = 0;
    // A full shop refuses the piece and leaves the price at 0, because Load rejects a stock larger
    // than MaxStock.
    if (typeId == -1 || static_cast<int64_t>(m_stock.size()) >= MaxStock)
        return 0;
    m_stock.push_back({typeId, OriginSoldByUnit});
    price = GetBuyPrice(typeId, seller);
    return 1;
}

// Answers the first match. New pieces are appended, so a sale takes the oldest piece of the type,
// while AddInventory removes the newest.
int32_t CShopUnit::FindStock(int32_t typeId) const
{
    for (size_t i = 0; i < m_stock.size(); ++i)
    {
        if (m_stock[i].typeId == typeId)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// On entry money is what the buyer can pay, on return what the piece cost. Nothing here charges
// the buyer, so the caller has to act on the returned price.
int32_t CShopUnit::SellToUnit(int32_t typeId, CGeneric* buyer, int32_t& money)
{
    const int32_t index = FindStock(typeId);
    if (index < 0)
    {
        money = 0;
        return 0;
    }
    const int32_t price = GetSoldPrice(typeId, buyer);
    if (money < price)
    {
        money = 0;
        return 0;
    }
    m_stock.erase(m_stock.begin() + index);
    money = price;
    return 1;
}

// Makes the same checks as SellToUnit but leaves the stock alone. The flag tells a piece that is
// too dear from one that is missing: a stocked piece at 150 with 100 to spend answers 0 and sets
// it to 1.
int32_t CShopUnit::CanSellToUnit(int32_t typeId, CGeneric* buyer, int32_t money, int32_t& notEnoughMoney) const
{
    notEnoughMoney = 0;
    if (FindStock(typeId) < 0)
        return 0;
    if (money >= GetSoldPrice(typeId, buyer))
        return 1;
    notEnoughMoney = 1;
    return 0;
}

int32_t CShopUnit::CountInventory(int32_t typeId) const
{
    if (typeId == -1)
        return static_cast<int32_t>(m_stock.size());
    return static_cast<int32_t>(
        std::count_if(m_stock.begin(), m_stock.end(), [typeId](const StockEntry& e) { return e.typeId == typeId; }));
}

int32_t CShopUnit::CountInventoryTypes() const
{
    std::set<uint32_t> types;
    for (const StockEntry& entry : m_stock)
        types.insert(static_cast<uint32_t>(entry.typeId));
    return static_cast<int32_t>(types.size());
}
