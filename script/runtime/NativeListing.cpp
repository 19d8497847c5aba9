/*
 * Reports on the native table: which natives lack a function, where each one sits in its class,
 * and how many are bound per class. The reports walk the table by index and take a null thunk as a
 * stub. Class positions come from the registered script classes instead, matched to the table
 * through each native's index.
 */
#include "script/runtime/NativeListing.h"

#include "core/Format.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptClass.h"
#include "script/runtime/CScriptNative.h"
#include "script/runtime/ScriptClasses.h"

#include <algorithm>

namespace
{

// The classes that hold natives: the listed ones and the ancestors that stay out of the list.
std::vector<const CScriptClass*> ClassesWithNatives()
{
    std::vector<const CScriptClass*> classes;
    for (int32_t i = 0; i < GetScriptClassCount(); ++i)
    {
        // Starting at the class itself and climbing to the root also reaches ancestors outside the
        // registered list, such as ScriptRoot. Shared ancestors turn up on several paths, and the
        // search below keeps one entry for each.
        for (const CScriptClass* type = GetScriptClass(i); type != nullptr; type = type->GetParent())
        {
            if (std::find(classes.begin(), classes.end(), type) == classes.end())
                classes.push_back(type);
        }
    }
    return classes;
}

} // namespace

std::vector<std::string> ListUnboundNatives(const CNativeTable& table)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < table.GetCount(); ++i)
    {
        const CNativeEntry& entry = *table.Get(i);
        if (entry.thunk == nullptr)
            lines.push_back(StrFormat("%d %s: stub", i, entry.Describe().c_str()).c_str());
    }
    return lines;
}

std::vector<int32_t> NativeClassPositions(const CNativeTable& table)
{
    // Natives that no class lists keep the -1.
    std::vector<int32_t> positions(static_cast<size_t>(table.GetCount()), -1);
    for (const CScriptClass* type : ClassesWithNatives())
    {
        for (int32_t position = 0; position < type->GetNativeCount(); ++position)
        {
            const CScriptNative* native = type->GetNative(position);
            const int32_t index = native != nullptr ? native->GetIndex() : -1;
            // An index outside the table is skipped, so the write stays within the vector.
            if (index >= 0 && index < table.GetCount())
                positions[static_cast<size_t>(index)] = position;
        }
    }
    return positions;
}

std::vector<std::string> DescribeNativeTable(const CNativeTable& table)
{
    const std::vector<int32_t> positions = NativeClassPositions(table);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(table.GetCount()));
    for (int32_t i = 0; i < table.GetCount(); ++i)
    {
        const CNativeEntry& entry = *table.Get(i);
        lines.push_back(StrFormat("%d\t%s\t%d\t%s(%s) -> %s\tkind %d\tarity %d\t%s", i, entry.className.c_str(),
                                  positions[static_cast<size_t>(i)], entry.name.c_str(), entry.parameters.c_str(),
                                  entry.result.c_str(), entry.callKind, entry.arity,
                                  entry.thunk != nullptr ? "bound" : "stub")
                            .c_str());
    }
    return lines;
}

std::vector<SNativeClassCount> CountNativesByClass(const CNativeTable& table)
{
    std::vector<SNativeClassCount> counts;
    for (int32_t i = 0; i < table.GetCount(); ++i)
    {
        const CNativeEntry& entry = *table.Get(i);
        // Matching by class name and appending new ones keeps the order of first appearance, even
        // if the natives of a class lie in separate runs of the table.
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const SNativeClassCount& c) { return c.className == entry.className; });
        // The insertion may move the vector's storage, so the iterator is replaced with the one
        // insert returns.
        if (found == counts.end())
            found = counts.insert(counts.end(), SNativeClassCount{entry.className, 0, 0});
        (entry.thunk != nullptr ? found->bound : found->stubs) += 1;
    }
    return counts;
}
