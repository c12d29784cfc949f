#pragma once
// Sorting the data module's archer list so that archers that compare equal keep their order: the same data
// gives the same list, grid and file every time.

#include "uTallyxClasses.h"

#include <algorithm>
#include <vector>

// `compare` gives a negative number when its first archer goes before its second.
template <class Compare> void StableSort(TArcherList &list, Compare compare)
{
    std::vector<std::unique_ptr<TArcher>> archers;
    archers.reserve(size_t(list.count()));
    while (!list.isEmpty())
        archers.push_back(list.takeAt(list.count() - 1));
    std::reverse(archers.begin(), archers.end());
    std::stable_sort(archers.begin(), archers.end(),
                     [compare](const auto &a, const auto &b) { return compare(a.get(), b.get()) < 0; });
    for (auto &archer : archers)
        list.add(std::move(archer));
}
