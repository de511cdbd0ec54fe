// Reading TD32 symbol data built to be slow, at N, 2N and 4N records: publics of two units in turn, each
// outside every segment, at descending offsets, so that each adds a segment in front of all the others.
// The floor, measured in turns with it, is the same records at ascending offsets, each segment landing
// behind the others. Reading should grow linearly: 2N at most about twice N, 4N about four times.
// Prints figures and ratios; asserts nothing.
#include "crashreport/core/Td32.h"
#include "crashreport/core/Td32Builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using td32test::Td32Builder;

constexpr uint32_t kRecords = 20000;

double Ms(const std::vector<uint8_t>& data) {
    core::SymbolTable table;
    table.valid = true;
    table.codeBegin = 0x401000;
    table.dataBegin = 0x800000;
    const auto start = Clock::now();
    core::LoadTd32(data, table);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    std::printf("records  bytes      descending (ms)  ascending floor (ms)  ratio to floor\n");
    double first = 0;
    for (uint32_t scale : {1u, 2u, 4u}) {
        const std::vector<uint8_t> hostile = Td32Builder::alternatingPublics(kRecords * scale, true);
        const std::vector<uint8_t> floor = Td32Builder::alternatingPublics(kRecords * scale, false);
        std::vector<double> hostiles, floors;
        for (int i = 0; i < 3; ++i) {
            floors.push_back(Ms(floor));
            hostiles.push_back(Ms(hostile));
        }
        const double h = Median(hostiles), f = Median(floors);
        if (scale == 1) first = h;
        std::printf("%7u  %9zu  %15.1f  %20.1f  %14.2f", kRecords * scale, hostile.size(), h, f, h / f);
        if (scale == 1)
            std::printf("\n");
        else
            std::printf("   %uN / N: %.2f (linear: %u)\n", scale, h / first, scale);
    }
}
