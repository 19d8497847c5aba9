#pragma once

// The system's libmpg123, loaded at run time, as the reference Layer II decoder of the tests and the benchmark. Not
// part of the game: without the library both say so and go without it.
#include "platform/SharedLibrary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpegenc
{

// The few entry points of libmpg123 that a feed decoder needs.
struct SReferenceDecoder
{
    using NewFn = void* (*)(const char*, int*);
    using OpenFeedFn = int (*)(void*);
    using DecodeFn = int (*)(void*, const unsigned char*, size_t, unsigned char*, size_t, size_t*);
    using GetFormatFn = int (*)(void*, long*, int*, int*);
    using DeleteFn = void (*)(void*);
    using InitFn = int (*)();

    platform::SharedLibrary library{"libmpg123.so.0"};
    NewFn create = nullptr;
    OpenFeedFn openFeed = nullptr;
    DecodeFn decode = nullptr;
    GetFormatFn getFormat = nullptr;
    DeleteFn destroy = nullptr;

    SReferenceDecoder()
    {
        if (!library.IsOpen())
            return;
        if (auto init = reinterpret_cast<InitFn>(library.Symbol("mpg123_init")))
            init();
        create = reinterpret_cast<NewFn>(library.Symbol("mpg123_new"));
        openFeed = reinterpret_cast<OpenFeedFn>(library.Symbol("mpg123_open_feed"));
        decode = reinterpret_cast<DecodeFn>(library.Symbol("mpg123_decode"));
        getFormat = reinterpret_cast<GetFormatFn>(library.Symbol("mpg123_getformat"));
        destroy = reinterpret_cast<DeleteFn>(library.Symbol("mpg123_delete"));
    }
    bool Usable() const
    {
        return create != nullptr && openFeed != nullptr && decode != nullptr && getFormat != nullptr && destroy != nullptr;
    }
    // Interleaved 16-bit samples at the file's rate; channels receives the count.
    std::vector<int16_t> Decode(const std::vector<uint8_t>& file, int& channels)
    {
        constexpr int NeedMore = -10;
        constexpr int NewFormat = -11;
        constexpr int Ok = 0;
        std::vector<int16_t> out;
        int error = 0;
        void* handle = create(nullptr, &error);
        if (handle == nullptr || openFeed(handle) != Ok)
            return out;
        std::vector<unsigned char> chunk(65536);
        size_t done = 0;
        int result = decode(handle, file.data(), file.size(), chunk.data(), chunk.size(), &done);
        for (int guard = 0; guard < 100000; ++guard)
        {
            if (result == NewFormat)
            {
                long rate = 0;
                int encoding = 0;
                getFormat(handle, &rate, &channels, &encoding);
            }
            const int16_t* samples = reinterpret_cast<const int16_t*>(chunk.data());
            out.insert(out.end(), samples, samples + done / 2);
            if (result != Ok && result != NewFormat)
                break;
            result = decode(handle, nullptr, 0, chunk.data(), chunk.size(), &done);
            if (result == NeedMore && done == 0)
                break;
        }
        destroy(handle);
        return out;
    }
};

} // namespace mpegenc
