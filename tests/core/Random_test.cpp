/*
 * Tests the seeded 15-bit random generator. A fixed seed must reproduce a known sequence, values
 * must span 0 through RandomMax, and reseeding must repeat the sequence. Concurrent callers must
 * together draw exactly the values one thread would draw.
 */
#include "core/Random.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Korvane::Core;

namespace
{

TEST(Random, FifteenBitSequenceOfTheSeed)
{
    // The run-time library's classic sequence for seed 1, which the engine's tuning
    // was done with.
    SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(Random(), value);

    SeedRandom(12345);
    std::vector<int> first;
    bool sawMax = false, sawZero = false;
    // 200000 draws make reaching both ends of the range all but certain.
    for (int i = 0; i < 200000; ++i)
    {
        const int value = Random();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomMax);
        sawMax |= value == RandomMax;
        sawZero |= value == 0;
        if (i < 16)
            first.push_back(value);
    }
    EXPECT_TRUE(sawMax && sawZero) << "the whole range [0, 32767] is reached";
    SeedRandom(12345);
    for (int value : first)
        EXPECT_EQ(Random(), value) << "the same seed repeats the sequence";
}

// Threads drawing at once share one sequence: no step is lost or repeated.
TEST(Random, ConcurrentCallersShareOneSequence)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 20000;
    SeedRandom(777);
    std::vector<int> sequential(Threads * PerThread);
    for (int& value : sequential)
        value = Random();

    SeedRandom(777);
    std::vector<std::vector<int>> drawn(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(
            [&drawn, t]
            {
                for (int i = 0; i < PerThread; ++i)
                    drawn[t].push_back(Random());
            });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<int> concurrent;
    for (const auto& values : drawn)
        concurrent.insert(concurrent.end(), values.begin(), values.end());
    // Which thread got which value depends on scheduling, so both lists are sorted and compared as
    // multisets; a lost or repeated step changes the sorted list.
    std::sort(sequential.begin(), sequential.end());
    std::sort(concurrent.begin(), concurrent.end());
    EXPECT_EQ(concurrent, sequential);
}

} // namespace
