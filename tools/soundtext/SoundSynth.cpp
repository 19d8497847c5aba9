/*
 * Turns a list of words into a sound description, the description into 16-bit samples, and samples
 * into an Ogg Vorbis stream in memory. The three steps share no state: the caller passes the
 * parsed description to the synthesis, and its samples, with the same rate and channel count, to
 * the encoder. Each sample goes from the wave shape through the low pass, then the fades and
 * amplitude, and last the stereo pan. The noise seed and the filter's memory are local to one
 * synthesis, so no call affects the next.
 */
#include "tools/soundtext/SoundSynth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace soundtext
{

namespace
{

// The runtime rule on the spec's own seed, centred.
double NextNoise(uint32_t& seed)
{
    // The unsigned product wraps at 32 bits, which the generator relies on. Bits 16 to 30 give 0
    // to 32767, mapped to -1 to 1: seed 1 becomes 2745024, which gives 41 and so about -0.997.
    seed = seed * 214013u + 2531011u;
    return static_cast<double>((seed >> 16) & 0x7FFF) / 16383.5 - 1.0;
}

} // namespace

std::vector<int16_t> Synthesise(const SSynthSpec& spec)
{
    // A negative length counts as zero and a part of a frame is dropped: 0.5 seconds at 22050 Hz
    // make 11025 frames.
    const uint32_t frames = static_cast<uint32_t>(std::max(0.0, spec.seconds) * spec.rate);
    // Anything but 2 is treated as mono, and the buffer is sized from this value rather than from
    // the description.
    const uint16_t channels = spec.channels == 2 ? 2 : 1;
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    uint32_t seed = spec.seed;
    double filtered = 0.0;
    // The share of the way the filter moves towards its input in each frame. A cut-off of 1000 Hz
    // at 22050 Hz gives about 0.248; without a low pass it is 1, so the filter passes its input
    // unchanged.
    const double alpha = spec.lowPass > 0.0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * spec.lowPass / spec.rate) : 1.0;
    const double attackFrames = spec.attack * spec.rate;
    const double releaseFrames = spec.release * spec.rate;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Time comes from the frame number instead of a running sum, so rounding errors do not
        // build up over a long sound.
        const double t = static_cast<double>(i) / spec.rate;
        double value = 0.0;
        switch (spec.shape)
        {
            case SSynthSpec::Shape::Sine:
                value = std::sin(2.0 * std::numbers::pi * spec.frequency * t);
                break;
            case SSynthSpec::Shape::Square:
                // The fraction of the current period decides the sign: the first half is high, the
                // second low.
                value = std::fmod(spec.frequency * t, 1.0) < 0.5 ? 1.0 : -1.0;
                break;
            case SSynthSpec::Shape::Noise:
                // One number is drawn per frame, not per channel, so both sides of a stereo sound
                // carry the same noise.
                value = NextNoise(seed);
                break;
        }
        // The filter keeps its state from frame to frame and runs before the envelope, so the
        // fades themselves are not smoothed.
        filtered += alpha * (value - filtered);
        double envelope = 1.0;
        if (attackFrames > 0.0 && i < attackFrames)
            envelope = i / attackFrames;
        // The count of frames left is at least 1, so with a release of 100 frames the last one has
        // a gain of 0.01, not 0. Where attack and release overlap, the smaller gain wins.
        if (releaseFrames > 0.0 && frames - i < releaseFrames)
            envelope = std::min(envelope, (frames - i) / releaseFrames);
        const double sample = std::clamp(filtered * envelope * spec.amplitude, -1.0, 1.0) * 32767.0;
        if (channels == 1)
            out[i] = static_cast<int16_t>(std::lround(sample));
        else
        {
            // The pan -1 to 1 becomes an angle from 0 to a quarter turn, with cosine and sine as
            // the gains. In the centre both are 0.707, and the factor of root two brings them back
            // to 1, so each side equals the mono sound.
            const double angle = (std::clamp(spec.pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
            out[i * 2] = static_cast<int16_t>(std::lround(sample * std::cos(angle) * std::numbers::sqrt2));
            out[i * 2 + 1] = static_cast<int16_t>(std::lround(sample * std::sin(angle) * std::numbers::sqrt2));
        }
    }
    return out;
}

// The first word must be the shape; the others may come in any order, and a repeated key takes its
// last value. The description is reset first and filled word by word, so after false it may be
// half filled and must not be used.
bool ParseSynthSpec(const std::vector<std::string>& words, SSynthSpec& spec, std::string& problem)
{
    spec = SSynthSpec();
    if (words.empty())
    {
        problem = "no shape (sine, square or noise)";
        return false;
    }
    if (words[0] == "sine")
        spec.shape = SSynthSpec::Shape::Sine;
    else if (words[0] == "square")
        spec.shape = SSynthSpec::Shape::Square;
    else if (words[0] == "noise")
        spec.shape = SSynthSpec::Shape::Noise;
    else
    {
        problem = "unknown shape " + words[0];
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i)
    {
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos)
        {
            problem = "expected key=value: " + words[i];
            return false;
        }
        const std::string key = words[i].substr(0, equals);
        const std::string text = words[i].substr(equals + 1);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The number must reach the end of the text, so "440Hz" is refused. Empty text needs its
        // own test, because there the conversion also stops at the terminator.
        if (text.empty() || end == nullptr || *end != '\0')
        {
            problem = "not a number: " + words[i];
            return false;
        }
        // Each range is part of its key's condition, so a known key with a bad value falls through
        // to the last branch like an unknown one. Not-a-number fails every comparison and ends
        // there too.
        if (key == "rate" && value >= 1000 && value <= 192000)
            spec.rate = static_cast<uint32_t>(value);
        else if (key == "channels" && (value == 1 || value == 2))
            spec.channels = static_cast<uint16_t>(value);
        else if (key == "seconds" && value > 0 && value <= 600)
            spec.seconds = value;
        else if (key == "freq" && value > 0)
            spec.frequency = value;
        else if (key == "amp" && value >= 0 && value <= 1)
            spec.amplitude = value;
        else if (key == "seed" && value >= 0)
            spec.seed = static_cast<uint32_t>(value);
        else if (key == "attack" && value >= 0)
            spec.attack = value;
        else if (key == "release" && value >= 0)
            spec.release = value;
        else if (key == "lowpass" && value >= 0)
            spec.lowPass = value;
        else if (key == "pan" && value >= -1 && value <= 1)
            spec.pan = value;
        else
        {
            problem = "unknown key or value out of range: " + words[i];
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels,
                                     float quality, int32_t serial)
{
    std::vector<uint8_t> out;
    if (channels == 0)
        return out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Even a refused setup leaves the info structure to be cleared; the empty result tells the
    // caller.
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    // A Vorbis stream must open with these three packets in this order: identification, comment,
    // then codebooks.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    const auto emit = [&out](const ogg_page& p)
    {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing writes out pages that are not yet full, so that the audio starts on a page of its
    // own, as the format demands.
    while (ogg_stream_flush(&stream, &page) != 0)
        emit(page);
    // Samples that do not fill a last frame for every channel are dropped.
    const size_t frames = samples.size() / channels;
    constexpr size_t Piece = 1024;
    size_t done = 0;
    bool ended = false;
    while (!ended)
    {
        const size_t count = std::min(Piece, frames - done);
        // Writing zero samples tells the library that the input has ended, which lets it finish
        // its last blocks and mark the end of the stream. It happens once done has reached frames,
        // also for empty input.
        if (count == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
            {
                // The library wants one array of floats per channel, so the interleaved samples
                // are split here: 16384 becomes 0.5 and -32768 becomes -1.
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        // The encoder looks ahead, so one piece of input may give no block or several; all that
        // are ready must be taken before more is written.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is passed here because the bitrate manager takes the block and hands out
            // its packets below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    emit(page);
                    if (ogg_page_eos(&page) != 0)
                        ended = true;
                }
            }
        }
        // If the end of the input brought no page marked as last, what remains is flushed and the
        // loop is ended by hand; otherwise it would never stop.
        if (count == 0 && !ended)
        {
            while (ogg_stream_flush(&stream, &page) != 0)
                emit(page);
            ended = true;
        }
    }
    // Torn down in the reverse order of setup: the block and the analysis state refer to
    // structures that must outlive them, so the info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace soundtext
