#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CStream;

// What a click on each kind of target would do with the current selection: one action code per target kind (kinds
// 0 to 6 are map cells, 7 to 60 objects). Every selected object fills a table of its own and the strongest code of
// each entry wins. Elsewhere this is called the command state table (CCommandStateTable) and its codes command
// states: FillTargetTable is what fills it there as GetCommandStates, NothingCommandable its default set and
// OwnSelectionDefault its neutral set.
class CTargetTable
{
public:
    static constexpr int32_t Kinds = 61;
    // Action codes every table knows: nothing happens, not possible there, select the target.
    static constexpr int32_t CodeNothing = 0;
    static constexpr int32_t CodeNotPossible = 1;
    static constexpr int32_t CodeSelect = 2;
    // The highest code; a table holds codes 0 to LastCode only.
    static constexpr int32_t LastCode = 51;

    // The nothing-commandable table.
    CTargetTable();

    // The defaults: with an own selection (every target not possible but own objects to select), and without one.
    static const CTargetTable& OwnSelectionDefault();
    static const CTargetTable& NothingCommandable();

    // Takes each entry of the other table whose code ranks strictly higher (1 and 51 rank lowest, then 0, then
    // 2, 3, ... 50); on equal rank the own code stays.
    void Merge(const CTargetTable& other);
    void Fill(int32_t code);
    // The strength of a code in Merge's order: 1 and 51 are 0, 0 is 1, 2 is 2, and from 3 up the rank rises with
    // the code (with steps at 12 and 40 the rule keeps). A code outside 0..51 ranks with 1.
    static int32_t Priority(int32_t code);
    static bool IsValidCode(int32_t code) { return code >= 0 && code <= LastCode; }

    // Entries outside the table read as "not possible" and are not written.
    int32_t Get(int32_t kind) const { return kind >= 0 && kind < Kinds ? m_codes[static_cast<size_t>(kind)] : 1; }
    void Set(int32_t kind, int32_t code)
    {
        if (kind >= 0 && kind < Kinds)
            m_codes[static_cast<size_t>(kind)] = code;
    }
    // Sets every kind from first to last (inclusive).
    void SetRange(int32_t first, int32_t last, int32_t code);

    // The 61 codes as int32 in kind order, 244 bytes. A saved record is outside input: a code outside 0..51 is read
    // as 1 (not possible) with a trace line, so nothing indexes by an unknown code.
    void Save(CStream& stream) const;
    void Load(CStream& stream);

    bool operator==(const CTargetTable& other) const { return m_codes == other.m_codes; }

private:
    // All zero, for the default tables themselves.
    struct Blank
    {
    };
    explicit CTargetTable(Blank) {}
    struct Range
    {
        int32_t first;
        int32_t last;
        int32_t code;
    };
    template <size_t N>
    static CTargetTable FromRanges(const std::array<Range, N>& ranges);

    std::array<int32_t, Kinds> m_codes{};
};
