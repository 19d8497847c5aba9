/*
 * Builds the tabs and columns of a statistics window in nested vectors, addressed by the indexes
 * that the add calls return. A tab has to be added first, because a column goes into an existing
 * tab; the three public column calls differ only in the fields they fill and share AddColumn,
 * which applies the cap. Lookups answer null for an index out of range, and the setters test for
 * that before they store anything. The sort order is a pair of tab and column indexes, so Clear
 * drops it together with the tabs it refers to.
 */
#include "ui/services/CStatisticsTable.h"

#include "core/Translation.h"

#include <utility>

namespace
{

// The default titles of the predefined tab kinds 0 to 4.
constexpr const char* kDefaultTabTitles[CStatisticsTable::PredefinedKinds] = {
    "translateStatisticsTabSummary", "translateStatisticsTabMoney", "translateStatisticsTabUnitsStat",
    "translateStatisticsTabUnits", "translateStatisticsTabBuildings"};

CWStr TitleOf(const char* key)
{
    CWStr title;
    // A null key leaves the title empty, which AddTab takes as the sign to fall back on a default
    // title.
    if (key != nullptr)
        TranslateToStr(title, key);
    return title;
}

} // namespace

void CStatisticsTable::Clear()
{
    m_columns.SetSize(0, -1, 1);
    m_tabs.clear();
    ResetSortOrder();
}

int32_t CStatisticsTable::AddTab(const char* titleKey, int32_t kind, int32_t worldIndex, int32_t value)
{
    if (GetTabCount() >= MaxTabs)
        return -1;
    CStatisticsTab tab;
    // The resulting title decides about the default below: a key whose translation comes out empty
    // gets it too, if the kind is 0 to 4.
    tab.title = TitleOf(titleKey);
    tab.kind = kind;
    tab.worldIndex = worldIndex;
    tab.value = value;
    // The predefined columns of kinds 0 to 4 belong to the statistics window, which builds them for the tab's world
    // when it shows the tab; here they bring their default titles.
    if (kind >= 0 && kind < PredefinedKinds && tab.title.IsEmpty())
        tab.title = TitleOf(kDefaultTabTitles[kind]);
    m_tabs.push_back(std::move(tab));
    return GetTabCount() - 1;
}

int32_t CStatisticsTable::AddColumnValue(int32_t tab, const char* titleKey, int32_t value)
{
    CStatisticsTabColumn column;
    column.title = TitleOf(titleKey);
    column.kind = 0;
    column.value = value;
    column.numbers = {-1, -1, 0, -1};
    return AddColumn(tab, std::move(column));
}

int32_t CStatisticsTable::AddColumnNumbers(int32_t tab, int32_t a, int32_t b, int32_t c, int32_t d)
{
    CStatisticsTabColumn column;
    column.kind = 1;
    column.numbers = {a, b, c, d};
    return AddColumn(tab, std::move(column));
}

int32_t CStatisticsTable::AddColumnTitled(int32_t tab, const char* titleKey, int32_t b, int32_t c, int32_t d)
{
    CStatisticsTabColumn column;
    column.title = TitleOf(titleKey);
    column.kind = 1;
    column.numbers = {-1, b, c, d};
    return AddColumn(tab, std::move(column));
}

void CStatisticsTable::SetSortOrder(int32_t tab, int32_t column, int32_t order)
{
    if (GetColumn(tab, column) == nullptr)
    {
        // A rejected call does not keep the former order: tab and column go back to -1 and the
        // flag to 1, whatever order was passed.
        ResetSortOrder();
        return;
    }
    m_nSortTab = tab;
    m_nSortColumn = column;
    m_nSortFlag = order;
}

void CStatisticsTable::SetUserData(int32_t tab, int32_t column, int32_t slot, int32_t value)
{
    CStatisticsTab* owner = Tab(tab);
    if (owner == nullptr || column < 0 || column >= static_cast<int32_t>(owner->columns.size()) || slot < 0 ||
        slot >= CStatisticsTabColumn::UserDataSlots)
        return;
    owner->columns[static_cast<size_t>(column)].userData[static_cast<size_t>(slot)] = value;
}

const CStatisticsTab* CStatisticsTable::GetTab(int32_t tab) const
{
    return tab >= 0 && tab < GetTabCount() ? &m_tabs[static_cast<size_t>(tab)] : nullptr;
}

const CStatisticsTabColumn* CStatisticsTable::GetColumn(int32_t tab, int32_t column) const
{
    const CStatisticsTab* owner = GetTab(tab);
    if (owner == nullptr || column < 0 || column >= static_cast<int32_t>(owner->columns.size()))
        return nullptr;
    return &owner->columns[static_cast<size_t>(column)];
}

CStatisticsTab* CStatisticsTable::Tab(int32_t tab)
{
    return tab >= 0 && tab < GetTabCount() ? &m_tabs[static_cast<size_t>(tab)] : nullptr;
}

int32_t CStatisticsTable::AddColumn(int32_t tab, CStatisticsTabColumn column)
{
    CStatisticsTab* owner = Tab(tab);
    if (owner == nullptr || static_cast<int32_t>(owner->columns.size()) >= MaxColumnsPerTab)
        return -1;
    owner->columns.push_back(std::move(column));
    // Columns are only appended, so the new one has the last index: the first column of a tab
    // answers 0.
    return static_cast<int32_t>(owner->columns.size()) - 1;
}

void CStatisticsTable::ResetSortOrder()
{
    m_nSortTab = -1;
    m_nSortColumn = -1;
    m_nSortFlag = 1;
}
