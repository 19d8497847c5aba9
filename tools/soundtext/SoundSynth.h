#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtext
{

// A description of a synthesised sound, every sample computed from it alone (noise from a seed of its own), so the
// same description gives the same samples on every run.
struct SSynthSpec
{
    enum class Shape
    {
        Sine,
        Square,
        Noise,
    };
    Shape shape = Shape::Sine;
    uint32_t rate = 22050;
    uint16_t channels = 1;
    double seconds = 1.0;
    double frequency = 440.0; // Hz, for sine and square
    double amplitude = 0.5;   // of full scale
    uint32_t seed = 1;        // for noise
    double attack = 0.0;      // seconds of linear rise
    double release = 0.0;     // seconds of linear fall at the end
    double lowPass = 0.0;     // cut-off in Hz of a one-pole low pass; 0: none
    double pan = 0.0;         // stereo: -1 left .. 1 right
};

// Interleaved 16-bit samples.
std::vector<int16_t> Synthesise(const SSynthSpec& spec);
// Reads "sine|square|noise key=value ..." (keys: rate, channels, seconds, freq, amp, seed, attack, release,
// lowpass, pan); false with a reason for an unknown word or value.
bool ParseSynthSpec(const std::vector<std::string>& words, SSynthSpec& spec, std::string& problem);

// Encodes interleaved 16-bit samples as Ogg Vorbis at a quality (-0.1 .. 1) with a fixed stream serial; empty when
// the encoder refuses the format.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels,
                                     float quality = 0.3f, int32_t serial = 0x54484E44);

} // namespace soundtext
