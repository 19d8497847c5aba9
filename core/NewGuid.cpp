/*
 * Makes GUIDs from one of two sources: the platform's generator, or a seeded sequence held in one
 * shared state. The mutex guards both the flag and the state, so parallel callers draw different
 * parts of the sequence, though which caller gets which part depends on timing.
 */
#include "core/NewGuid.h"

#include "platform/Guid.h"

#include <array>
#include <mutex>

namespace
{

struct SeededSource
{
    std::mutex mutex;
    bool seeded = false;
    uint64_t state = 0;
};

SeededSource& Source()
{
    static SeededSource source;
    return source;
}

// splitmix64: every seed gives its own well-spread sequence.
uint64_t NextWord(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

CGuid NewGuid()
{
    SeededSource& source = Source();
    {
        std::lock_guard<std::mutex> lock(source.mutex);
        if (source.seeded)
        {
            std::array<uint8_t, 16> bytes{};
            for (size_t half = 0; half < 2; ++half)
            {
                const uint64_t word = NextWord(source.state);
                // Shifting puts the low byte first, so a seed gives the same bytes whatever the
                // machine's byte order.
                for (size_t i = 0; i < 8; ++i)
                    bytes[half * 8 + i] = static_cast<uint8_t>(word >> (8 * i));
            }
            // Version 4 and variant 10, in the same bytes as the random ones.
            bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
            // Keeps the low six bits: 0xFF becomes 0xBF.
            bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
            return CGuid::FromBytes(bytes.data());
        }
    }
    return CGuid::FromBytes(platform::NewGuid().data());
}

void SeedNewGuid(uint64_t seed)
{
    SeededSource& source = Source();
    std::lock_guard<std::mutex> lock(source.mutex);
    source.seeded = true;
    source.state = seed;
}

void UnseedNewGuid()
{
    SeededSource& source = Source();
    std::lock_guard<std::mutex> lock(source.mutex);
    // The state stays behind, but seeding again overwrites it.
    source.seeded = false;
}
