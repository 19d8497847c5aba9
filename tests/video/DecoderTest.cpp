// The video decoder on hand-made streams: sizes, the end of the data, slices, dropped pictures, predicted pictures
// without drift, and the refusals of sizes, vectors and DC values outside their ranges.
#include "VideoStreams.h"

#include "sound/mpeg/MpegVideoDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

using videotest::CStreamBuilder;
using videotest::SDecoder;
using videotest::SFlat;

TEST(VideoDecoderTest, PlanesCoverWholeMacroblocks)
{
    struct SCase
    {
        uint32_t width, height;
        // Sizes round up to whole 16-sample macroblocks: 17 x 33 needs (17 + 15) / 16 = 2 by (33 +
        // 15) / 16 = 3 of them, so the luma plane is 32 x 48 and a chroma row, at half the
        // resolution, has 16 samples.
        int32_t mbWidth, mbHeight, pitch, codedHeight, chromaPitch;
    };
    const SCase cases[] = {
        {640, 256, 40, 16, 640, 256, 320},
        {200, 120, 13, 8, 208, 128, 104},
        {16, 16, 1, 1, 16, 16, 8},
        {17, 33, 2, 3, 32, 48, 16},
    };
    for (const SCase& c : cases)
    {
        CStreamBuilder builder(c.width, c.height);
        builder.FlatIntraPicture(SFlat{90, 100, 110});
        SDecoder decoder(builder.File());
        ASSERT_EQ(decoder.opened, 1);
        EXPECT_EQ(decoder->Width(), static_cast<int32_t>(c.width));
        // The rate is 16.16 fixed point, so 25 << 16 means 25 pictures per second.
        EXPECT_EQ(decoder->FrameRate(), 25 << 16);
        ASSERT_EQ(decoder->DecodePicture(), 1) << c.width;
        EXPECT_EQ(decoder->MacroblocksPerRow(), c.mbWidth);
        EXPECT_EQ(decoder->MacroblockRows(), c.mbHeight);
        EXPECT_EQ(decoder->LumaPitch(), c.pitch);
        EXPECT_EQ(decoder->CodedHeight(), c.codedHeight);
        EXPECT_EQ(decoder->ChromaPitch(), c.chromaPitch);
        // The last sample of the padded plane, not of the visible picture: for 17 x 33 it is (31,
        // 47), so the padding has to be decoded as well.
        EXPECT_EQ(decoder.Y(c.pitch - 1, c.codedHeight - 1), 90);
        EXPECT_EQ(decoder.Cb(c.chromaPitch - 1, c.codedHeight / 2 - 1), 100);
        EXPECT_EQ(decoder->Faults(), 0);
        EXPECT_EQ(decoder->DecodePicture(), 0);
    }
}

TEST(VideoDecoderTest, SizesOutsideTheRangeAreRefused)
{
    // One step beyond each limit, then zero, then values that would turn negative if read as
    // signed 32-bit numbers.
    const uint32_t sizes[][2] = {{15, 64}, {64, 15}, {4097, 64}, {64, 4097}, {0, 0}, {0xFFFFFFFF, 64}, {64, 0x80000000}};
    for (const auto& size : sizes)
    {
        CStreamBuilder builder(size[0], size[1]);
        SDecoder decoder(builder.File());
        EXPECT_EQ(decoder.opened, 0) << size[0] << " x " << size[1];
        EXPECT_EQ(decoder->DecodePicture(), 0);
        EXPECT_EQ(decoder->PlaneY(), nullptr);
    }
    // The limits themselves are accepted: 4096 is the greatest width and 16 the smallest height.
    CStreamBuilder largest(4096, 16);
    EXPECT_EQ(SDecoder(largest.File()).opened, 1);
    CMpegVideoDecoder unopened;
    EXPECT_EQ(unopened.Open(nullptr), 0);
    EXPECT_EQ(unopened.DecodePicture(), 0);
    EXPECT_EQ(unopened.NextStartCode(), 0);
}

TEST(VideoDecoderTest, ShortFilesAndHeaders)
{
    // A file cut inside its header is refused; one without any picture answers 0 at once.
    std::vector<uint8_t> file = CStreamBuilder(64, 64).File(false);
    file.resize(12);
    EXPECT_EQ(SDecoder(file).opened, 0);
    SDecoder empty(CStreamBuilder(64, 64).File(false));
    ASSERT_EQ(empty.opened, 1);
    EXPECT_EQ(empty->DecodePicture(), 0);
    EXPECT_EQ(empty->NextStartCode(), 0);
}

// Without an end code only the end of the data closes the second picture's last slice. The samples
// read lie in the bottom right macroblock, the last one coded, so a picture cut short would show.
TEST(VideoDecoderTest, FileWithoutEndCodeDecodesItsLastPicture)
{
    CStreamBuilder builder(48, 32);
    builder.FlatIntraPicture(SFlat{40, 128, 128});
    builder.FlatIntraPicture(SFlat{200, 128, 128});
    SDecoder decoder(builder.File(false));
    ASSERT_EQ(decoder->DecodePicture(), 1);
    EXPECT_EQ(decoder.Y(47, 31), 40);
    ASSERT_EQ(decoder->DecodePicture(), 1);
    EXPECT_EQ(decoder.Y(47, 31), 200);
    EXPECT_EQ(decoder->DecodePicture(), 0);
    // The end is a lasting state: asking again still answers 0.
    EXPECT_EQ(decoder->DecodePicture(), 0);
}

// Each slice carries the code 0x50, far beyond the three rows of the picture, so the row can come
// only from the slice's place in the stream. Expected luma is 50, 90 and 130 from the top row
// down.
TEST(VideoDecoderTest, SliceCodesArePlacedByOrderNotValue)
{
    CStreamBuilder builder(32, 48);
    builder.IntraPicture([](int32_t row, int32_t) { return SFlat{static_cast<uint8_t>(50 + 40 * row), 128, 128}; },
                         [](int32_t) { return uint8_t{0x50}; });
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    for (int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(decoder.Y(5, row * 16 + 7), 50 + 40 * row);
}

TEST(VideoDecoderTest, NextStartCodeDropsAPicture)
{
    CStreamBuilder builder(32, 32);
    for (uint8_t y : {60, 120, 180})
        builder.FlatIntraPicture(SFlat{y, 128, 128});
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    EXPECT_EQ(decoder.Y(0, 0), 60);
    // This reads on into the second picture, far enough to know its type, but decodes none of it.
    // The next DecodePicture therefore gives the third picture, 180, and the 120 is never seen.
    ASSERT_EQ(decoder->NextStartCode(), 1);
    EXPECT_EQ(decoder->PictureType(), 1);
    ASSERT_EQ(decoder->DecodePicture(), 1);
    EXPECT_EQ(decoder.Y(0, 0), 180);
    EXPECT_EQ(decoder->NextStartCode(), 0);
}

TEST(VideoDecoderTest, PredictedPicturesWithoutCoefficientsCopyTheirReferenceExactly)
{
    CStreamBuilder builder(64, 48);
    // The twelve macroblocks all differ in luma, from 17 at the top left to 17 + 60 + 27 = 104 at
    // the bottom right, so a copy from the wrong place cannot pass unnoticed.
    builder.IntraPicture([](int32_t row, int32_t column)
                         { return SFlat{static_cast<uint8_t>(17 + 30 * row + 9 * column), 100, 200}; });
    // Each picture is predicted from the one before it, so even a rounding error of one level per
    // picture would add up over the eleven.
    for (int32_t i = 0; i < 11; ++i)
        builder.CopyPicture();
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    // A copy is needed because the decoder reuses its planes for later pictures. The width of 64
    // is a whole number of macroblocks, so the pitch equals it and the plane is one run of 64 * 48
    // bytes.
    std::vector<uint8_t> first(decoder->PlaneY(), decoder->PlaneY() + 64 * 48);
    for (int32_t i = 0; i < 11; ++i)
    {
        ASSERT_EQ(decoder->DecodePicture(), 1);
        EXPECT_EQ(decoder->PictureType(), 2);
        ASSERT_EQ(std::vector<uint8_t>(decoder->PlaneY(), decoder->PlaneY() + 64 * 48), first) << "picture " << i;
        EXPECT_EQ(decoder.Cb(31, 23), 100);
    }
    EXPECT_EQ(decoder->Faults(), 0);
}

TEST(VideoDecoderTest, VectorsOutsideTheReferenceRepeatItsEdges)
{
    struct SCase
    {
        int32_t vx, vy;
        // Whether the prediction needs samples beyond the reference. The macroblock covers columns
        // 16 to 31 and rows 0 to 15: (1, 0) interpolates with column 32, and (-16, -1) with row
        // -1. (-16, 15) moves it 8 left and 7.5 down, so it reads columns 8 to 23 and rows 7 to
        // 23, all inside.
        bool outside;
    };
    // Half-sample units; the top right macroblock of a 32 x 32 picture.
    const SCase cases[] = {{0, 0, false}, {1, 0, true}, {-16, 15, false}, {-16, -1, true}, {15, -16, true}};
    for (const SCase& c : cases)
    {
        CStreamBuilder builder(32, 32);
        builder.IntraPicture([](int32_t row, int32_t column)
                             { return SFlat{static_cast<uint8_t>(row == 0 && column == 1 ? 100 : 50), 128, 128}; });
        builder.CopyPicture(c.vx, c.vy);
        SDecoder decoder(builder.File());
        ASSERT_EQ(decoder->DecodePicture(), 1);
        ASSERT_EQ(decoder->DecodePicture(), 1);
        EXPECT_EQ(decoder->EdgeClamps() != 0, c.outside) << c.vx << ", " << c.vy;
        EXPECT_EQ(decoder->Faults(), 0);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
            {
                // No vector here has two odd components, so a sample is either copied or the mean
                // of two neighbours: 50, 100, or (50 + 100) / 2 = 75 where the macroblocks meet.
                // Any other value would have come from outside the picture.
                const uint8_t v = decoder.Y(x, y);
                ASSERT_TRUE(v == 50 || v == 100 || v == 75) << c.vx << ", " << c.vy << " at " << x << ", " << y;
            }
        if (c.vx == 15 && c.vy == -16)
        {
            EXPECT_EQ(decoder.Y(31, 0), 100); // the top right sample repeated
        }
    }
}

TEST(VideoDecoderTest, DcValuesStayInTheirRange)
{
    // Each macroblock's luma differential +100: the predictor would pass 127 at the second macroblock.
    CStreamBuilder builder(48, 16);
    builder.Bits().PutStartCode(0x00);
    builder.Bits().Put(1, 3);
    builder.Bits().PutStartCode(0x01);
    builder.Bits().Put(8, 5);
    for (int32_t mb = 0; mb < 3; ++mb)
    {
        builder.Bits().Put(3, 2); // increment 1, intra
        for (int32_t block = 0; block < 6; ++block)
        {
            // Only the first luma block of each macroblock carries the step; the zeros after it
            // keep the predictor where it is.
            videotest::PutDc(builder.Bits(), block >= 4, block == 0 ? 100 : 0);
            builder.Bits().Put(2, 2);
        }
    }
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    // The predictor is relative to 128: the first macroblock gives 100 + 128 = 228. The second
    // would reach 200, is held at 127 and gives 127 + 128 = 255, and the excess is counted as a
    // fault.
    EXPECT_EQ(decoder.Y(0, 0), 228);
    EXPECT_EQ(decoder.Y(16, 0), 255);
    EXPECT_GT(decoder->Faults(), 0);
}

TEST(VideoDecoderTest, MissingSlicesKeepTheOldContentAndBadCodesEndTheSlice)
{
    CStreamBuilder builder(32, 32);
    builder.FlatIntraPicture(SFlat{70, 128, 128});
    builder.FlatIntraPicture(SFlat{140, 128, 128});
    // A third picture: its first slice breaks off in an invalid increment, the second row has no slice.
    builder.Bits().PutStartCode(0x00);
    builder.Bits().Put(1, 3);
    builder.Bits().PutStartCode(0x01);
    builder.Bits().Put(8, 5);
    // Thirty-one zeros and a one match no macroblock increment. With the five bits before them
    // they fill the bytes 40 00 00 00 08, so the zeros do not form a start code prefix of their
    // own.
    builder.Bits().Put(0, 16);
    builder.Bits().Put(1, 16);
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    ASSERT_EQ(decoder->DecodePicture(), 1);
    // A damaged picture still answers 1; the damage shows only in the fault count.
    ASSERT_EQ(decoder->DecodePicture(), 1);
    // Two plane sets: the third picture is decoded over the first.
    EXPECT_EQ(decoder.Y(0, 0), 70);
    EXPECT_EQ(decoder.Y(0, 31), 70);
    EXPECT_GT(decoder->Faults(), 0);
    EXPECT_EQ(decoder->DecodePicture(), 0);
}

TEST(VideoDecoderTest, PicturesOfOtherTypesAreNotDecoded)
{
    CStreamBuilder builder(16, 16);
    builder.FlatIntraPicture(SFlat{99, 128, 128});
    builder.Bits().PutStartCode(0x00);
    // Picture type 3, which is neither the intra (1) nor the predicted (2) type the other tests
    // use.
    builder.Bits().Put(3, 3);
    builder.Bits().PutStartCode(0x01);
    builder.Bits().Put(8, 5);
    builder.Bits().Put(1, 1);
    builder.FlatIntraPicture(SFlat{33, 128, 128});
    SDecoder decoder(builder.File());
    ASSERT_EQ(decoder->DecodePicture(), 1);
    // The capture has to begin before the call that prints, and GetCapturedStdout ends it. The
    // picture still answers 1 and reports its type, and the intra picture behind it decodes as
    // usual.
    testing::internal::CaptureStdout();
    ASSERT_EQ(decoder->DecodePicture(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetMacroblockType(): unrecognized picture coding type\n");
    EXPECT_EQ(decoder->PictureType(), 3);
    ASSERT_EQ(decoder->DecodePicture(), 1);
    EXPECT_EQ(decoder.Y(0, 0), 33);
}

TEST(VideoDecoderTest, ReleaseAllowsOpeningAgain)
{
    CStreamBuilder builder(32, 16);
    builder.FlatIntraPicture(SFlat{61, 128, 128});
    const std::vector<uint8_t> file = builder.File();
    CMpegVideoDecoder decoder;
    for (int32_t round = 0; round < 2; ++round)
    {
        // Each round opens the same decoder object on a new stream over the same bytes, so the
        // second round starts at the header again.
        COwnedMemoryStream* stream = new COwnedMemoryStream(file.data(), file.size());
        stream->OpenRead();
        ASSERT_EQ(decoder.Open(stream), 1);
        ASSERT_EQ(decoder.DecodePicture(), 1);
        EXPECT_EQ(decoder.PlaneY()[0], 61);
        decoder.Release();
        EXPECT_EQ(decoder.PlaneY(), nullptr);
    }
}

} // namespace
