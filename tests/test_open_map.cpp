// The small open-addressing map the memos and tables share, against
// std::map: keys that collide, growing, clearing by generations.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "OpenMap.h"

namespace {

// Every key in one slot: each probe walks past all the others.
struct OneSlot {
    std::uint64_t operator()(std::uint32_t) const { return 0; }
};
struct Spread {
    std::uint64_t operator()(std::uint32_t k) const { return k * 0x9E3779B97F4A7C15ull; }
};

template <class Hash>
void AgreesWithStdMap() {
    TOpenMap<std::uint32_t, std::vector<int>, Hash> map(4);
    std::map<std::uint32_t, std::vector<int>> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t key = random() % 300;
        switch (random() % 20) {
            case 0:  // forget everything, now and then
                map.Clear();
                expected.clear();
                break;
            default: {
                const auto [value, fresh] = map.Insert(key);
                ASSERT_EQ(fresh, !expected.contains(key)) << step;
                if (fresh) {
                    ASSERT_TRUE(value->empty()) << "a new key's value starts afresh, also after a clear";
                }
                value->push_back(step);
                expected[key].push_back(step);
            }
        }
        ASSERT_EQ(map.Size(), expected.size());
        const std::uint32_t probe = random() % 300;
        const std::vector<int>* found = map.Find(probe);
        ASSERT_EQ(found != nullptr, expected.contains(probe));
        if (found) {
            ASSERT_EQ(*found, expected[probe]);
        }
    }
    std::map<std::uint32_t, std::vector<int>> visited;
    map.ForEach([&](std::uint32_t k, const std::vector<int>& v) { EXPECT_TRUE(visited.emplace(k, v).second); });
    EXPECT_EQ(visited, expected);
}

TEST(OpenMap, AgreesWithStdMapWhenEveryKeyCollides) { AgreesWithStdMap<OneSlot>(); }
TEST(OpenMap, AgreesWithStdMapWithASpreadingHash) { AgreesWithStdMap<Spread>(); }

// Full says when one more key would make the table grow: a table for 8
// keys has 16 slots and stays at most half full.
TEST(OpenMap, FullBeforeItWouldGrowPastHalf) {
    TOpenMap<std::uint32_t, int, Spread> map(8);
    for (std::uint32_t k = 0; k < 7; ++k) {
        map[k] = 1;
        EXPECT_FALSE(map.Full()) << k;
    }
    map[7] = 1;
    EXPECT_TRUE(map.Full());
    map[8] = 1;  // grows
    EXPECT_FALSE(map.Full());
    for (std::uint32_t k = 0; k <= 8; ++k) EXPECT_NE(map.Find(k), nullptr);
    map.Clear();
    EXPECT_FALSE(map.Full());
    EXPECT_EQ(map.Find(3), nullptr);
}

}  // namespace
