/*
 * Runs the game's decoder over a file held in memory and gathers its output as tightly packed
 * planes. DecodeTwv alternates DecodePicture with CopyPicture, which has to run before the next
 * decode because it reads the decoder's current planes.
 */
#include "tools/twvenc/TwvDecode.h"

#include "core/COwnedMemoryStream.h"
#include "sound/mpeg/MpegVideoDecoder.h"

#include <cstring>

namespace twv
{

SYuvPicture CopyPicture(const CMpegVideoDecoder& decoder)
{
    SYuvPicture p = BlankPicture(decoder.Width(), decoder.Height());
    if (decoder.PlaneY() == nullptr)
        return p;
    const int32_t cw = (decoder.Width() + 1) / 2;
    for (int32_t y = 0; y < decoder.Height(); ++y)
        std::memcpy(&p.y[static_cast<size_t>(y) * decoder.Width()], decoder.PlaneY() + y * decoder.LumaPitch(),
                    static_cast<size_t>(decoder.Width()));
    for (int32_t y = 0; y < (decoder.Height() + 1) / 2; ++y)
    {
        std::memcpy(&p.cb[static_cast<size_t>(y) * cw], decoder.PlaneCb() + y * decoder.ChromaPitch(),
                    static_cast<size_t>(cw));
        std::memcpy(&p.cr[static_cast<size_t>(y) * cw], decoder.PlaneCr() + y * decoder.ChromaPitch(),
                    static_cast<size_t>(cw));
    }
    return p;
}

bool DecodeTwv(const std::vector<uint8_t>& file, SYuvVideo& video, std::string& problem, int32_t limit)
{
    // Deleted here only if the decoder has not been handed it; from Open onwards, even a refused
    // one, cleanup goes through Release.
    COwnedMemoryStream* stream = new COwnedMemoryStream(file.data(), file.size());
    if (stream->OpenRead() == 0)
    {
        delete stream;
        problem = "cannot open a memory stream";
        return false;
    }
    CMpegVideoDecoder decoder;
    if (decoder.Open(stream) == 0)
    {
        decoder.Release();
        problem = "the video header is refused";
        return false;
    }
    video = SYuvVideo{};
    video.width = decoder.Width();
    video.height = decoder.Height();
    video.frameRate = static_cast<uint32_t>(decoder.FrameRate());
    // The limit is tested first, so 0 decodes nothing. A decode that returns 0 ends the loop, and
    // the pictures gathered so far still count as success.
    while (static_cast<int32_t>(video.pictures.size()) < limit && decoder.DecodePicture() != 0)
        video.pictures.push_back(CopyPicture(decoder));
    decoder.Release();
    return true;
}

} // namespace twv
