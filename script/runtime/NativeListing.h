#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CNativeTable;

// Checks and listings of the native table for tests, tools and reviewers.

// One line "index Class.Name(parameters): stub" for every native whose function is missing, in index order; empty
// when every native is bound.
std::vector<std::string> ListUnboundNatives(const CNativeTable& table);

// The native's position in its class's list of natives, or -1: read from the registered script classes (and their
// ancestors), so only while they exist.
std::vector<int32_t> NativeClassPositions(const CNativeTable& table);

// One line per native, the order and arities modules are bound against: index, class, position in the class,
// name(parameters) -> result, call kind, argument words and "bound" or "stub", separated by tabs.
std::vector<std::string> DescribeNativeTable(const CNativeTable& table);

// Bound and stub counts per class, in the order of the classes' first natives.
struct SNativeClassCount
{
    std::string className;
    int32_t bound = 0;
    int32_t stubs = 0;
};
std::vector<SNativeClassCount> CountNativesByClass(const CNativeTable& table);
