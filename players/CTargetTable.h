#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CStream;

// What a click on each kind of target would do with the current selection: one action code per target kind (kinds
// 0 to 6 are map cells, 7 to 60 objects). Every selected object fills a table of its own and the strongest code of
// each entry wins.
class CTargetTable
{
public:
    static constexpr int32_t Kinds = 61;
    // Action codes every table knows: nothing happens, not possible there, select the target.
    static constexpr int32_t CodeNothing = 0;
    static constexpr int32_t CodeNotPossible = 1;
    static constexpr int32_t CodeSelect = 2;

    // The nothing-commandable table.
    CTargetTable();

    // The defaults: with an own selection (every target not possible but own objects to select), and without one.
    static const CTargetTable& OwnSelectionDefault();
    static const CTargetTable& NothingCommandable();

    // Takes each entry of the other table whose code ranks strictly higher (1 ranks below 0; then 2, 3, ... 50).
    void Merge(const CTargetTable& other);
    void Fill(int32_t code);
    // The strength of a code in Merge's order.
    static int32_t Priority(int32_t code) { return code == CodeNotPossible ? -1 : code; }

    // Entries outside the table read as "not possible" and are not written.
    int32_t Get(int32_t kind) const { return kind >= 0 && kind < Kinds ? m_codes[static_cast<size_t>(kind)] : 1; }
    void Set(int32_t kind, int32_t code)
    {
        if (kind >= 0 && kind < Kinds)
            m_codes[static_cast<size_t>(kind)] = code;
    }
    // Sets every kind from first to last (inclusive).
    void SetRange(int32_t first, int32_t last, int32_t code);

    // The 61 codes as int32 in kind order.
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
