/*
 * Converts between planar YUV pictures and an MPEG-1 video stream held in memory, using
 * libavcodec. Both directions follow its send and receive pattern: one input goes in, everything
 * ready is taken out, and a null input at the end releases what the codec still holds. Encoding
 * appends packets to one byte vector; decoding first cuts the bytes into coded pictures with a
 * parser. Rows are copied one by one, because the library's rows may be padded while the pictures'
 * rows are packed.
 */
#include "tools/twvenc/AvCodec.h"

// The FFmpeg headers are plain C and declare no linkage of their own for C++; without this the
// calls would not link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <cstring>
#include <memory>

namespace twv
{
namespace
{

// The deleters let unique_ptr release library objects on every return path. The free functions for
// contexts, frames and packets want the address of a pointer, so they get that of the local copy.
struct SContextFree
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SFrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SPacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SParserFree
{
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

// Appends every packet the encoder has ready to `out`. "Needs more input" and "end of stream" both
// mean there is nothing left for now and count as success; other negative codes are errors.
bool Drain(AVCodecContext* context, AVPacket* packet, std::vector<uint8_t>& out)
{
    for (;;)
    {
        const int r = avcodec_receive_packet(context, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        out.insert(out.end(), packet->data, packet->data + packet->size);
        // Releases the packet's data so the same packet object can take the next one.
        av_packet_unref(packet);
    }
}

// The decoder's counterpart of Drain: copies each finished frame into a picture of its own, so the
// frame can be reused at once.
bool ReceiveFrames(AVCodecContext* context, AVFrame* frame, std::vector<SYuvPicture>& pictures)
{
    for (;;)
    {
        const int r = avcodec_receive_frame(context, frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        SYuvPicture p = BlankPicture(frame->width, frame->height);
        // Chroma is halved in both directions and rounded up, so a frame 5 wide has chroma rows of
        // 3.
        const int32_t cw = (frame->width + 1) / 2;
        for (int32_t y = 0; y < frame->height; ++y)
            std::memcpy(&p.y[static_cast<size_t>(y) * frame->width], frame->data[0] + y * frame->linesize[0],
                        static_cast<size_t>(frame->width));
        for (int32_t y = 0; y < (frame->height + 1) / 2; ++y)
        {
            std::memcpy(&p.cb[static_cast<size_t>(y) * cw], frame->data[1] + y * frame->linesize[1],
                        static_cast<size_t>(cw));
            std::memcpy(&p.cr[static_cast<size_t>(y) * cw], frame->data[2] + y * frame->linesize[2],
                        static_cast<size_t>(cw));
        }
        pictures.push_back(std::move(p));
        av_frame_unref(frame);
    }
}

} // namespace

// Encodes all pictures at a fixed quantiser. On failure `problem` holds the reason and `m1v` may
// already hold part of the stream.
bool EncodeMpeg1(const SYuvVideo& video, const SEncodeOptions& options, std::vector<uint8_t>& m1v,
                 std::string& problem)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (codec == nullptr)
    {
        problem = "libavcodec has no MPEG-1 video encoder";
        return false;
    }
    std::unique_ptr<AVCodecContext, SContextFree> context(avcodec_alloc_context3(codec));
    context->width = video.width;
    context->height = video.height;
    // The rate is 16.16 fixed point, rounded to whole pictures a second: 29.97 is stored as
    // 1964114 and becomes 30. A rate that rounds to 0 falls back to 25 below.
    const int rate = static_cast<int>((video.frameRate + 32768) >> 16);
    context->time_base = AVRational{1, rate > 0 ? rate : 25};
    context->framerate = AVRational{rate > 0 ? rate : 25, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = options.gop;
    // Without B pictures the coded order equals the display order.
    context->max_b_frames = 0;
    context->thread_count = 1;
    // QSCALE selects a fixed quantiser in place of a bit rate; the quantiser is given in lambda
    // units, hence the factor on the next line. BITEXACT asks for output that doesn't vary between
    // builds of the library.
    context->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    context->global_quality = FF_QP2LAMBDA * options.quantiser;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
    {
        problem = "libavcodec refuses the encoder settings";
        return false;
    }
    std::unique_ptr<AVFrame, SFrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, SPacketFree> packet(av_packet_alloc());
    // The format and size must be set before the buffers are requested, as they determine the
    // planes and row lengths.
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = video.width;
    frame->height = video.height;
    if (av_frame_get_buffer(frame.get(), 32) < 0)
    {
        problem = "out of memory";
        return false;
    }
    m1v.clear();
    int64_t pts = 0;
    const int32_t cw = (video.width + 1) / 2;
    for (const SYuvPicture& p : video.pictures)
    {
        // The encoder may still hold a reference to the previous picture's buffer. This gives the
        // frame a buffer of its own if so, and the plane pointers are read only afterwards since
        // they can change.
        if (av_frame_make_writable(frame.get()) < 0)
            return problem = "out of memory", false;
        for (int32_t y = 0; y < video.height; ++y)
            std::memcpy(frame->data[0] + y * frame->linesize[0], &p.y[static_cast<size_t>(y) * video.width],
                        static_cast<size_t>(video.width));
        for (int32_t y = 0; y < (video.height + 1) / 2; ++y)
        {
            std::memcpy(frame->data[1] + y * frame->linesize[1], &p.cb[static_cast<size_t>(y) * cw],
                        static_cast<size_t>(cw));
            std::memcpy(frame->data[2] + y * frame->linesize[2], &p.cr[static_cast<size_t>(y) * cw],
                        static_cast<size_t>(cw));
        }
        // Times count in units of the time base, so each picture advances by one.
        frame->pts = pts++;
        frame->quality = context->global_quality;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(context.get(), frame.get()) < 0 || !Drain(context.get(), packet.get(), m1v))
            return problem = "libavcodec failed to encode a picture", false;
    }
    // A null frame starts the flush; Drain then runs until the end of the stream.
    if (avcodec_send_frame(context.get(), nullptr) < 0 || !Drain(context.get(), packet.get(), m1v))
        return problem = "libavcodec failed to finish the stream", false;
    return true;
}

// Decodes a whole stream into `pictures`, which is emptied first. On failure `problem` holds the
// reason, and pictures decoded before it remain.
bool DecodeMpeg1(const std::vector<uint8_t>& m1v, std::vector<SYuvPicture>& pictures, std::string& problem)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
    if (codec == nullptr)
        return problem = "libavcodec has no MPEG-1 video decoder", false;
    std::unique_ptr<AVCodecContext, SContextFree> context(avcodec_alloc_context3(codec));
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return problem = "libavcodec refuses the decoder", false;
    std::unique_ptr<AVCodecParserContext, SParserFree> parser(av_parser_init(AV_CODEC_ID_MPEG1VIDEO));
    std::unique_ptr<AVFrame, SFrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, SPacketFree> packet(av_packet_alloc());
    // The parser reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past its input.
    std::vector<uint8_t> input(m1v);
    // The padding is zeroed and left out of `size`, so it is never parsed as part of the stream.
    input.resize(m1v.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    pictures.clear();
    const uint8_t* data = input.data();
    int size = static_cast<int>(m1v.size());
    // The parser knows a picture is complete only when it sees the next one begin. Once the input
    // is used up, one more call with size 0 makes it hand over the last picture, and the loop ends
    // after that call.
    for (bool flushing = false;;)
    {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser.get(), context.get(), &out, &outSize, data, size, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0)
            return problem = "libavcodec cannot parse the stream", false;
        // The parser may take only part of the input at a time, with or without completing a
        // picture.
        data += used;
        size -= used;
        if (outSize > 0)
        {
            packet->data = out;
            packet->size = outSize;
            if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
                !ReceiveFrames(context.get(), frame.get(), pictures))
                return problem = "libavcodec failed to decode a picture", false;
        }
        if (flushing)
            break;
        if (size == 0)
            flushing = true;
    }
    // The parser is empty by now, but the decoder may still hold back a picture; the null packet
    // releases it.
    if (avcodec_send_packet(context.get(), nullptr) < 0 || !ReceiveFrames(context.get(), frame.get(), pictures))
        return problem = "libavcodec failed to finish the stream", false;
    return true;
}

} // namespace twv
