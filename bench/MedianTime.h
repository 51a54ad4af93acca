#pragma once
// The median time of a piece of work, after one run that warms the caches.

#include <algorithm>
#include <chrono>
#include <vector>

template <typename TWork>
double MedianMilliseconds(int runs, TWork work) {
    work();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
