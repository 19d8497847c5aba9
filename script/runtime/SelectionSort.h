#pragma once

#include <cstdint>
#include <vector>

// The exchanges of a selection sort over signed 32-bit values, found in O(n log n). For each position i from the
// first on, the best of the later elements (strictly smaller when ascending, strictly greater otherwise; the
// lowest index among equals) is exchanged with element i when it beats it. The values end sorted as that sort
// leaves them (it is not stable), and onSwap(i, j) sees every exchange in order, so a second array can follow.
//
// A tournament tree over the positions still to place answers the best of them at its root; placing position i
// removes its leaf, and an exchange updates the leaf that received element i's value.
template <class OnSwap>
void SelectionSort(int32_t* values, int32_t count, bool ascending, OnSwap&& onSwap)
{
    if (count < 2)
        return;
    int32_t leaves = 1;
    while (leaves < count)
        leaves *= 2;
    constexpr int32_t None = -1;
    std::vector<int32_t> tree(static_cast<size_t>(2 * leaves), None);
    const auto better = [&](int32_t a, int32_t b) {
        if (a == None)
            return b;
        if (b == None)
            return a;
        const int32_t va = values[a];
        const int32_t vb = values[b];
        if (va == vb)
            return a < b ? a : b;
        return (ascending ? va < vb : va > vb) ? a : b;
    };
    for (int32_t i = 0; i < count; ++i)
        tree[static_cast<size_t>(leaves + i)] = i;
    for (int32_t node = leaves - 1; node >= 1; --node)
        tree[static_cast<size_t>(node)] = better(tree[static_cast<size_t>(2 * node)], tree[static_cast<size_t>(2 * node + 1)]);
    const auto update = [&](int32_t position, int32_t leaf) {
        int32_t node = leaves + position;
        tree[static_cast<size_t>(node)] = leaf;
        for (node /= 2; node >= 1; node /= 2)
            tree[static_cast<size_t>(node)] =
                better(tree[static_cast<size_t>(2 * node)], tree[static_cast<size_t>(2 * node + 1)]);
    };
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        update(i, None);
        const int32_t best = tree[1];
        const bool wins = ascending ? values[best] < values[i] : values[best] > values[i];
        if (!wins)
            continue;
        const int32_t value = values[i];
        values[i] = values[best];
        values[best] = value;
        onSwap(i, best);
        update(best, best);
    }
}
