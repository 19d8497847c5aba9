/*
 * Lets the intro videos be decoded through the CVideoPictures interface by passing its calls on to
 * an MPEG decoder. OpenIntroVideoDecoder creates the adapter and opens the stream on it; the
 * caller then owns the result and deletes it.
 */
#include "app/IntroVideoDecoder.h"

#include "graphics/CVideoPictures.h"
#include "sound/mpeg/MpegVideoDecoder.h"

#include <cstdint>

namespace
{

class CIntroVideoPictures final : public CVideoPictures
{
public:
    // The base destructor is virtual, so deleting through a CVideoPictures pointer also releases
    // the decoder.
    ~CIntroVideoPictures() override { m_decoder.Release(); }

    bool Open(CStream* stream) { return m_decoder.Open(stream) != 0; }
    int32_t DecodePicture() override { return m_decoder.DecodePicture(); }
    int32_t NextStartCode() override { return m_decoder.NextStartCode(); }
    int32_t FrameRate() const override { return m_decoder.FrameRate(); }
    int32_t Width() const override { return m_decoder.Width(); }
    int32_t Height() const override { return m_decoder.Height(); }
    void Convert(int32_t format, void* dst, int32_t x, int32_t y, int32_t width, int32_t rows,
                 int32_t pitch) const override
    {
        m_decoder.YuvToRgb(format, dst, x, y, width, rows, pitch);
    }

private:
    CMpegVideoDecoder m_decoder;
};

} // namespace

CVideoPictures* OpenIntroVideoDecoder(CStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    // The adapter must exist before the stream is opened, since its decoder is what takes the
    // stream over.
    auto* pictures = new CIntroVideoPictures();
    // A stream the decoder refused is still its own: deleting the decoder deletes it.
    if (!pictures->Open(stream))
    {
        delete pictures;
        return nullptr;
    }
    return pictures;
}
