#include "platform/Guid.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace platform
{

namespace
{

bool FillFromUrandom(uint8_t* bytes, size_t count)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == count;
}

} // namespace

std::array<uint8_t, 16> NewGuid()
{
    std::array<uint8_t, 16> bytes{};
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < bytes.size() && !FillFromUrandom(bytes.data(), bytes.size()))
    {
        // No source of randomness at all: never hand out the same GUID twice within a run.
        static uint64_t counter = 0;
        uint64_t stamp = ++counter ^ (static_cast<uint64_t>(getpid()) << 32);
        for (size_t i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(stamp >> (8 * i));
    }
    // Version 4 in the high nibble of the third field (stored little-endian: byte 7), variant 10 in byte 8.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

} // namespace platform
