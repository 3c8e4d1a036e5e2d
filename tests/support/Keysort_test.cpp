#include "support/Keysort.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

struct Block {
    std::string bytes;
    std::vector<size_t> starts{0};
    void Add(const std::string& key) {
        bytes += key;
        starts.push_back(bytes.size());
    }
    std::string Key(uint32_t i) const { return bytes.substr(starts[i], starts[i + 1] - starts[i]); }
};

// The order a plain stable sort of whole keys gives, and where its groups of equal keys begin.
void ExpectSortedAsWholeKeys(const Block& block) {
    const twSort::SortedKeys sorted = twSort::SortKeys(block.bytes, block.starts);
    std::vector<uint32_t> expected(block.starts.size() - 1);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint32_t>(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return block.Key(a) < block.Key(b); });
    for (size_t i = 0; i < expected.size() && i < sorted.order.size(); ++i) {
        ASSERT_EQ(sorted.order[i], expected[i])
            << "at " << i << ": " << ::testing::PrintToString(block.Key(sorted.order[i]))
            << " against " << ::testing::PrintToString(block.Key(expected[i]));
    }
    ASSERT_EQ(sorted.order, expected);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sorted.firstOfGroup[i],
                  i == 0 || block.Key(expected[i - 1]) != block.Key(expected[i]))
            << "at " << i;
    }
}

TEST(KeySortTest, OrdersAsWholeKeysWithTiesByIndex) {
    // Many keys, so that the ranges are sorted by their bytes a few at a time: prefixes of one
    // another, zero bytes inside and at the end, equal keys far apart, keys that differ only
    // after a long common part.
    std::mt19937 random(7);
    Block block;
    const std::string common(40, 'n');
    for (int i = 0; i < 3000; ++i) {
        switch (random() % 6) {
            case 0:
                block.Add("file" + std::to_string(random() % 50));
                break;
            case 1:
                block.Add(std::string("a\0", 2 + random() % 2) + std::string(random() % 10, '\0'));
                break;
            case 2:
                block.Add(common + std::to_string(random() % 20));
                break;
            case 3:
                block.Add(std::string(random() % 12, 'a'));
                break;
            case 4:
                block.Add(std::string(1, static_cast<char>(random() % 256)) + "\xff");
                break;
            default:
                block.Add(common.substr(0, random() % 40));
                break;
        }
    }
    ExpectSortedAsWholeKeys(block);
}

TEST(KeySortTest, SmallAndEmptySets) {
    const std::vector<std::vector<std::string>> sets = {
        {}, {""}, {"b", "a", ""}, {"same", "same", "same"}, {"a\0"s, "a", "a\0\0"s, "a"}};
    for (const auto& keys : sets) {
        Block block;
        for (const std::string& key : keys) block.Add(key);
        ExpectSortedAsWholeKeys(block);
    }
}

}  // namespace
