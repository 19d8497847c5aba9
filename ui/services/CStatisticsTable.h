#pragma once

#include "core/ArrayRules.h"
#include "core/ArrayTypes.h"
#include "core/CDynArray.h"
#include "core/CStr.h"
#include "core/CWStr.h"

#include <array>
#include <cstdint>
#include <vector>

// One column of the statistics screen: its name and two value rows.
struct CStatisticsColumn
{
    CStr name;
    CIntArray first;
    CIntArray second;
};

class CStatisticsColumnArray : public CDynArray<CStatisticsColumn, CConstructedRule<CStatisticsColumn>>
{
};

// A column of a statistics tab: kind 0 shows its fixed value, kind 1 a figure its four numbers describe; sixteen
// user-data slots that the mission fills for what the column shows.
struct CStatisticsTabColumn
{
    static constexpr int32_t UserDataSlots = 16;

    CWStr title;
    int32_t kind = 0;
    int32_t value = 0;
    std::array<int32_t, 4> numbers{};
    std::array<int32_t, UserDataSlots> userData{};
};

// A tab of the statistics window: a title, a kind (0 to 4 are the window's own summaries), a value and columns.
struct CStatisticsTab
{
    CWStr title;
    int32_t kind = 0;
    int32_t worldIndex = -1;
    int32_t value = 0;
    std::vector<CStatisticsTabColumn> columns;
};

// The statistics of an ended world for the statistics screen: the columns the game flow collects (kept with the
// level transfer and saved with the game), and the tabs a mission script builds with their columns and sort order.
// Every index from outside is checked here; tabs and columns are capped so that a looping script cannot exhaust
// memory.
class CStatisticsTable
{
public:
    static constexpr int32_t MaxTabs = 256;
    static constexpr int32_t MaxColumnsPerTab = 256;
    // Tab kinds with their own default title (the summary, money, unit figures, units, buildings).
    static constexpr int32_t PredefinedKinds = 5;

    // No collected columns (the tabs a mission builds are its own and stay out of the collection).
    bool IsEmpty() const { return m_columns.IsEmpty(); }
    // Destroys every tab and column and sets the sort order to none.
    void Clear();
    // The columns of a world's statistics (filled by the statistics screen when it is there).
    virtual void Collect(int32_t worldIndex) { (void)worldIndex; }
    virtual ~CStatisticsTable() = default;

    // Appends a tab titled by the key's translation (empty for a null key; kinds 0 to 4 then take their default
    // title) and answers its index, or -1 when the table holds MaxTabs already.
    int32_t AddTab(const char* titleKey, int32_t kind, int32_t worldIndex, int32_t value);
    // A kind-0 column with a fixed value, titled by the key's translation; its numbers are -1, -1, 0, -1.
    int32_t AddColumnValue(int32_t tab, const char* titleKey, int32_t value);
    // An untitled kind-1 column with four numbers.
    int32_t AddColumnNumbers(int32_t tab, int32_t a, int32_t b, int32_t c, int32_t d);
    // A kind-1 column titled by the key's translation (none for a null key) with the numbers -1, b, c, d.
    int32_t AddColumnTitled(int32_t tab, const char* titleKey, int32_t b, int32_t c, int32_t d);
    // The add-column calls answer the column's index, or -1 (nothing added) for a tab outside the tabs or a tab
    // holding MaxColumnsPerTab columns already.

    // Sorts a tab by a column; a tab or column outside the table resets the sort order to none.
    void SetSortOrder(int32_t tab, int32_t column, int32_t order);
    // Slot 0 to 15 of a column; nothing for a tab, column or slot outside the table.
    void SetUserData(int32_t tab, int32_t column, int32_t slot, int32_t value);

    int32_t GetTabCount() const { return static_cast<int32_t>(m_tabs.size()); }
    // Null for an index outside the tabs, or the column outside the tab's columns.
    const CStatisticsTab* GetTab(int32_t tab) const;
    const CStatisticsTabColumn* GetColumn(int32_t tab, int32_t column) const;
    int32_t GetSortTab() const { return m_nSortTab; }
    int32_t GetSortColumn() const { return m_nSortColumn; }
    int32_t GetSortFlag() const { return m_nSortFlag; }

    CStatisticsColumnArray m_columns;

private:
    CStatisticsTab* Tab(int32_t tab);
    int32_t AddColumn(int32_t tab, CStatisticsTabColumn column);
    void ResetSortOrder();

    std::vector<CStatisticsTab> m_tabs;
    int32_t m_nSortTab = -1;
    int32_t m_nSortColumn = -1;
    int32_t m_nSortFlag = 1;
};
