/*
 * Supplies the raw 4:2:0 pictures that are encoded or compared: synthetic test videos, YUV4MPEG2
 * files and a quality measure. BlankPicture fixes the plane sizes, and both SynthesiseVideo and
 * ReadY4m fill pictures made by it. Planes have no row padding, so WriteY4m can write them out
 * whole and ReadY4m can read them back by size.
 */
#include "tools/twvenc/Yuv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace twv
{

SYuvPicture BlankPicture(int32_t width, int32_t height)
{
    SYuvPicture picture;
    picture.width = width;
    picture.height = height;
    // Luma 16 with chroma 128 is black in video range.
    picture.y.assign(static_cast<size_t>(width) * height, 16);
    // Chroma dimensions round up, so odd sizes keep their last column and row: 5x3 luma samples
    // get 3x2 chroma samples.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    picture.cb.assign(chroma, 128);
    picture.cr.assign(chroma, 128);
    return picture;
}

namespace
{

struct SShape
{
    int32_t x, y;   // 1/16 pixel
    int32_t dx, dy; // 1/16 pixel per picture
    int32_t radius;
    bool round;
    uint8_t luma, cb, cr;
};

// A linear congruential step modulo 2^32. The low eight bits are dropped because they repeat after
// short periods in such a generator.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

} // namespace

// The same arguments give the same video, as all randomness comes from the seed. Width and height
// must be positive, since they are used as divisors.
SYuvVideo SynthesiseVideo(int32_t width, int32_t height, int32_t pictures, uint32_t seed)
{
    SYuvVideo video;
    video.width = width;
    video.height = height;
    uint32_t state = seed * 2654435761u + 1;
    std::vector<SShape> shapes(6);
    for (SShape& s : shapes)
    {
        // The order of these draws is part of the result: adding or moving one changes the shapes
        // that every seed produces.
        s.x = static_cast<int32_t>(NextRandom(state) % static_cast<uint32_t>(width)) * 16;
        s.y = static_cast<int32_t>(NextRandom(state) % static_cast<uint32_t>(height)) * 16;
        // Gives -48..48, at most three pixels per picture; dy below gives at most two. The
        // fractions of a pixel add up in s.x and s.y between pictures.
        s.dx = static_cast<int32_t>(NextRandom(state) % 97) - 48;
        s.dy = static_cast<int32_t>(NextRandom(state) % 65) - 32;
        s.radius = 8 + static_cast<int32_t>(NextRandom(state) % static_cast<uint32_t>(std::max(8, height / 5)));
        s.round = (NextRandom(state) & 1) != 0;
        s.luma = static_cast<uint8_t>(40 + NextRandom(state) % 180);
        s.cb = static_cast<uint8_t>(40 + NextRandom(state) % 180);
        s.cr = static_cast<uint8_t>(40 + NextRandom(state) % 180);
    }
    const int32_t cw = (width + 1) / 2;
    for (int32_t t = 0; t < pictures; ++t)
    {
        SYuvPicture p = BlankPicture(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // A diagonal gradient drifting to the right with a fine checker texture.
                const int32_t g = ((x + 2 * t) * 140 / std::max(1, width) + y * 60 / std::max(1, height));
                // The checker depends on x and y alone, so it stays in place while the gradient
                // changes with t.
                p.y[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(30 + g + (((x >> 2) ^ (y >> 2)) & 1) * 6);
            }
        for (int32_t y = 0; y < (height + 1) / 2; ++y)
            for (int32_t x = 0; x < cw; ++x)
            {
                p.cb[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(96 + x * 64 / std::max(1, cw));
                p.cr[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(160 - y * 64 / std::max(1, (height + 1) / 2));
            }
        // Later shapes cover earlier ones where they overlap.
        for (const SShape& s : shapes)
        {
            const int32_t cx = s.x / 16;
            const int32_t cy = s.y / 16;
            for (int32_t y = std::max(0, cy - s.radius); y < std::min(height, cy + s.radius); ++y)
                for (int32_t x = std::max(0, cx - s.radius); x < std::min(width, cx + s.radius); ++x)
                {
                    const int32_t ddx = x - cx;
                    const int32_t ddy = y - cy;
                    if (s.round && ddx * ddx + ddy * ddy > s.radius * s.radius)
                        continue;
                    // The texture is counted from the shape's centre and so travels with it. Luma
                    // is at most 219 + 7 = 226, which fits a byte.
                    p.y[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(s.luma + ((ddx + ddy) & 7));
                    const size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
                    p.cb[c] = s.cb;
                    p.cr[c] = s.cr;
                }
        }
        for (SShape& s : shapes)
        {
            s.x += s.dx;
            s.y += s.dy;
            // The position may lie outside for one picture. Turning the speed round brings it back
            // on the next step: x = 10 with dx = -48 goes to -38, then returns to 10.
            if (s.x < 0 || s.x >= width * 16)
                s.dx = -s.dx;
            if (s.y < 0 || s.y >= height * 16)
                s.dy = -s.dy;
        }
        video.pictures.push_back(std::move(p));
    }
    return video;
}

namespace
{
// Closes the file on every return path. unique_ptr does not call it for a null pointer, so a
// failed fopen needs no special case.
struct SFileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, SFileCloser>;
} // namespace

bool WriteY4m(const std::string& path, const SYuvVideo& video, std::string& problem)
{
    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file)
    {
        problem = "cannot write " + path;
        return false;
    }
    // The 16.16 rate is written as a fraction over 65536, so no precision is lost: 25 pictures per
    // second become 1638400:65536.
    std::fprintf(file.get(), "YUV4MPEG2 W%d H%d F%u:65536 Ip A1:1 C420jpeg\n", video.width, video.height,
                 video.frameRate);
    for (const SYuvPicture& p : video.pictures)
    {
        std::fputs("FRAME\n", file.get());
        std::fwrite(p.y.data(), 1, p.y.size(), file.get());
        std::fwrite(p.cb.data(), 1, p.cb.size(), file.get());
        std::fwrite(p.cr.data(), 1, p.cr.size(), file.get());
    }
    // The closer drops the result of fclose, so buffered bytes are forced out here, where a
    // failure can still be reported.
    if (std::fflush(file.get()) != 0)
    {
        problem = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadY4m(const std::string& path, SYuvVideo& video, std::string& problem)
{
    TFile file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        problem = "cannot read " + path;
        return false;
    }
    char line[512] = {};
    if (std::fgets(line, sizeof line, file.get()) == nullptr || std::strncmp(line, "YUV4MPEG2 ", 10) != 0)
    {
        problem = path + " is not a YUV4MPEG2 file";
        return false;
    }
    video = SYuvVideo{};
    // strtok cuts the line up in place. Tokens other than W, H, F and C are ignored, and a file
    // without a C token is taken as 4:2:0.
    for (char* token = std::strtok(line + 10, " \n"); token != nullptr; token = std::strtok(nullptr, " \n"))
    {
        if (token[0] == 'W')
            video.width = std::atoi(token + 1);
        else if (token[0] == 'H')
            video.height = std::atoi(token + 1);
        else if (token[0] == 'F')
        {
            unsigned numerator = 25;
            unsigned denominator = 1;
            // The shift needs 64 bits, as numerators from 65536 up would overflow 32. A rate of
            // 30000:1001 becomes 1964115, rounded down.
            if (std::sscanf(token + 1, "%u:%u", &numerator, &denominator) == 2 && denominator != 0)
                video.frameRate = static_cast<uint32_t>((static_cast<uint64_t>(numerator) << 16) / denominator);
        }
        else if (token[0] == 'C' && std::strncmp(token + 1, "420", 3) != 0)
        {
            problem = "only 4:2:0 pictures are read";
            return false;
        }
    }
    // Checked before BlankPicture allocates planes of this size; a missing W or H token has to be
    // caught here too.
    if (video.width <= 0 || video.height <= 0 || video.width > 4096 || video.height > 4096)
    {
        problem = "a picture size outside 1..4096";
        return false;
    }
    // fgets consumes the line up to its newline, so the planes start at the next byte. The end of
    // the file or any other line ends the video without an error.
    while (std::fgets(line, sizeof line, file.get()) != nullptr && std::strncmp(line, "FRAME", 5) == 0)
    {
        SYuvPicture p = BlankPicture(video.width, video.height);
        if (std::fread(p.y.data(), 1, p.y.size(), file.get()) != p.y.size() ||
            std::fread(p.cb.data(), 1, p.cb.size(), file.get()) != p.cb.size() ||
            std::fread(p.cr.data(), 1, p.cr.size(), file.get()) != p.cr.size())
        {
            problem = "a picture is cut short";
            return false;
        }
        video.pictures.push_back(std::move(p));
    }
    return true;
}

// Returns decibels, higher for closer planes. Planes of different sizes or without samples give 0;
// if every sample is off by 1, the result is 10 * log10(65025), about 48.1.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    // Equal planes would divide by zero, so they get a fixed 99.
    if (sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

} // namespace twv
