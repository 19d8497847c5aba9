// Our decoder against libavcodec's on the same pictures: a test animation encoded by libavcodec, rewritten into a
// ".twv" file, decoded by us and (in its standard form) by libavcodec.
#include "tools/twvenc/AvCodec.h"
#include "tools/twvenc/TwvDecode.h"
#include "tools/twvenc/TwvFormat.h"
#include "tools/twvenc/Yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int32_t Gop = 12;

struct SFixture
{
    twv::SYuvVideo source;
    std::vector<uint8_t> m1v;
    std::vector<uint8_t> file;
};

const SFixture& Fixture()
{
    static const SFixture fixture = []
    {
        SFixture f;
        f.source = twv::SynthesiseVideo(640, 256, 3 * Gop, 7);
        std::string problem;
        twv::SEncodeOptions options;
        options.gop = Gop;
        EXPECT_TRUE(twv::EncodeMpeg1(f.source, options, f.m1v, problem)) << problem;
        EXPECT_TRUE(twv::RewriteToTwv(f.m1v, 25 << 16, f.file, problem)) << problem;
        return f;
    }();
    return fixture;
}

TEST(VideoReferenceTest, RewrittenFileHasOneSlicePerRowAndItsPictureTypes)
{
    const SFixture& f = Fixture();
    twv::SHeader header;
    std::vector<twv::SPictureInfo> pictures;
    std::string problem;
    ASSERT_TRUE(twv::DescribeTwv(f.file, header, pictures, problem)) << problem;
    EXPECT_EQ(header.width, 640u);
    EXPECT_EQ(header.height, 256u);
    EXPECT_EQ(header.frameRate, 25u << 16);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(3 * Gop));
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        EXPECT_EQ(pictures[i].type, i % Gop == 0 ? 1 : 2) << i;
        ASSERT_EQ(pictures[i].slices.size(), 16u);
        for (size_t s = 0; s < 16; ++s)
            EXPECT_EQ(pictures[i].slices[s].code, s + 1);
    }
    std::vector<uint8_t> again;
    ASSERT_TRUE(twv::RewriteToTwv(f.m1v, 25 << 16, again, problem));
    EXPECT_EQ(again, f.file);
}

TEST(VideoReferenceTest, PicturesMatchLibavcodecWithoutDrift)
{
    const SFixture& f = Fixture();
    std::string problem;
    twv::SYuvVideo ours;
    ASSERT_TRUE(twv::DecodeTwv(f.file, ours, problem)) << problem;
    std::vector<uint8_t> standard;
    ASSERT_TRUE(twv::TwvToM1v(f.file, standard, problem)) << problem;
    std::vector<twv::SYuvPicture> reference;
    ASSERT_TRUE(twv::DecodeMpeg1(standard, reference, problem)) << problem;
    std::vector<twv::SYuvPicture> direct;
    ASSERT_TRUE(twv::DecodeMpeg1(f.m1v, direct, problem)) << problem;
    ASSERT_EQ(ours.pictures.size(), static_cast<size_t>(3 * Gop));
    ASSERT_EQ(reference.size(), ours.pictures.size());
    ASSERT_EQ(direct.size(), ours.pictures.size());
    double lowest = 99.0;
    double firstOfGroup = 0.0;
    for (size_t i = 0; i < ours.pictures.size(); ++i)
    {
        const twv::SYuvPicture& a = ours.pictures[i];
        const twv::SYuvPicture& b = reference[i];
        // The rewritten stream shows libavcodec the same pictures as its own encoding.
        EXPECT_EQ(b.y, direct[i].y) << "picture " << i;
        const double y = twv::Psnr(a.y, b.y);
        const double cb = twv::Psnr(a.cb, b.cb);
        const double cr = twv::Psnr(a.cr, b.cr);
        double bias = 0.0;
        for (size_t s = 0; s < a.y.size(); ++s)
            bias += static_cast<double>(a.y[s]) - b.y[s];
        bias /= static_cast<double>(a.y.size());
        std::printf("picture %2zu %c: PSNR Y %.2f dB, Cb %.2f dB, Cr %.2f dB, mean Y difference %+.4f, against the "
                    "source %.2f dB\n",
                    i, i % Gop == 0 ? 'I' : 'P', y, cb, cr, bias, twv::Psnr(a.y, f.source.pictures[i].y));
        // Measured: 57.6 dB at the lowest; a transform or dequantisation fault costs far more.
        EXPECT_GE(std::min({y, cb, cr}), 55.0) << "picture " << i;
        // Measured: at most +0.064. Darkening uncoded blocks by the transform's bias took up to a third of a level
        // off per predicted picture.
        EXPECT_LE(std::abs(bias), 0.1) << "picture " << i;
        lowest = std::min({lowest, y, cb, cr});
        if (i % Gop == 0)
            firstOfGroup = y;
        if (i % Gop == Gop - 1)
        {
            // Measured: 5.2 to 5.5 dB from 63 dB, the two transforms' rounding differences adding up over eleven
            // predictions; a per-picture bias would lose tens of dB.
            EXPECT_LE(firstOfGroup - y, 6.5) << "drift up to picture " << i;
        }
    }
    std::printf("lowest PSNR %.2f dB\n", lowest);
}

} // namespace
