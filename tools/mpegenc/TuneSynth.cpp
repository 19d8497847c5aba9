/*
 * Renders a whole tune into memory in steps of one eighth note. At each step the melody, bass and
 * drum rules decide whether a voice starts there; the sound tool synthesises it and it is added to
 * one shared stereo mix in 32 bits, which is clamped to 16 bits at the end. The mood table
 * supplies tempo, pitch, scale, drum density and lead shape. The seed drives one number generator
 * that only the melody draws from, so adding, removing or reordering a draw changes every later
 * note.
 */
#include "tools/mpegenc/TuneSynth.h"

#include "tools/soundtext/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace mpegenc
{

namespace
{

struct SMood
{
    const char* name;
    double beatsPerMinute;
    double rootHz;
    bool minor;
    int32_t drumEvery; // a drum hit every this many eighths (0: none)
    soundtext::SSynthSpec::Shape lead;
};

// The names are repeated in TuneMoods and must be kept equal by hand. The first entry also serves
// as the fallback for an unknown name in SynthesiseTune.
const SMood Moods[] = {
    {"menu", 84.0, 220.0, false, 4, soundtext::SSynthSpec::Shape::Sine},
    {"day", 104.0, 261.63, false, 2, soundtext::SSynthSpec::Shape::Square},
    {"night", 66.0, 196.0, true, 0, soundtext::SSynthSpec::Shape::Sine},
    {"battle", 140.0, 146.83, true, 1, soundtext::SSynthSpec::Shape::Square},
    {"statistics", 92.0, 293.66, false, 4, soundtext::SSynthSpec::Shape::Sine},
};

const SMood* FindMood(const std::string& name)
{
    for (const SMood& mood : Moods)
    {
        if (name == mood.name)
            return &mood;
    }
    return nullptr;
}

// The tune's own random numbers, so the notes do not depend on any library.
struct SNoteRandom
{
    uint32_t state;
    uint32_t Next(uint32_t range)
    {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The result comes
        // from the upper half because the low bits of such a generator repeat quickly. The range
        // must not be 0.
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    }
};

void Mix(std::vector<int32_t>& mix, const std::vector<int16_t>& voice, size_t startFrame)
{
    // Both buffers are interleaved stereo, so frame 100 begins at index 200. The part of a voice
    // that rings past the end of the tune is dropped.
    for (size_t i = 0; i < voice.size() && startFrame * 2 + i < mix.size(); ++i)
        mix[startFrame * 2 + i] += voice[i];
}

} // namespace

bool IsTuneMood(const std::string& mood)
{
    return FindMood(mood) != nullptr;
}

const std::vector<std::string>& TuneMoods()
{
    static const std::vector<std::string> names = {"menu", "day", "night", "battle", "statistics"};
    return names;
}

std::vector<int16_t> SynthesiseTune(uint32_t seed, const std::string& moodName, double seconds, int32_t rate)
{
    const SMood* mood = FindMood(moodName);
    if (mood == nullptr)
        mood = &Moods[0];
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int32_t> mix(frames * 2, 0);
    // The multiplier is odd, so different seeds give different starting states; seed 0 starts at
    // 1.
    SNoteRandom random{seed * 2654435761u + 1u};
    static const int32_t major[] = {0, 2, 4, 7, 9, 12, 14, 16};
    static const int32_t minor[] = {0, 3, 5, 7, 10, 12, 15, 17};
    const int32_t* scale = mood->minor ? minor : major;
    const double eighth = 30.0 / mood->beatsPerMinute;
    // A beat lasts 60 / tempo seconds, an eighth half of that: at 104 beats and 44100 Hz, 12721.15
    // is cut to 12721 frames. All voices start on this grid, so they stay together. It must be at
    // least 1 for the loop to advance.
    const size_t eighthFrames = static_cast<size_t>(eighth * rate);
    int32_t degree = 0;
    for (size_t step = 0; step * eighthFrames < frames; ++step)
    {
        const size_t start = step * eighthFrames;
        // Melody: a walk over the scale, one to three eighths long.
        if (step % 2 == 0 || random.Next(3) == 0)
        {
            // Moves by -2 to 2 places and stays within the eight entries of the scale.
            degree = std::clamp(degree + static_cast<int32_t>(random.Next(5)) - 2, 0, 7);
            soundtext::SSynthSpec note;
            note.shape = mood->lead;
            note.rate = static_cast<uint32_t>(rate);
            note.channels = 2;
            note.seconds = eighth * (1 + random.Next(3));
            // Scale entries are semitones, twelve to the octave: in "menu", degree 4 is 9
            // semitones, so 220 Hz becomes about 370 Hz.
            note.frequency = mood->rootHz * std::pow(2.0, scale[degree] / 12.0);
            note.amplitude = mood->lead == soundtext::SSynthSpec::Shape::Square ? 0.08 : 0.16;
            note.attack = 0.01;
            note.release = note.seconds * 0.5;
            note.lowPass = 3000.0;
            note.pan = (static_cast<double>(random.Next(9)) - 4.0) / 10.0;
            Mix(mix, soundtext::Synthesise(note), start);
        }
        // Bass: the root or the fifth on every beat.
        if (step % 2 == 0)
        {
            soundtext::SSynthSpec bass;
            bass.rate = static_cast<uint32_t>(rate);
            bass.channels = 2;
            bass.seconds = eighth * 2;
            // The third beat of every four takes the fifth, 1.5 times the root.
            bass.frequency = mood->rootHz / 2.0 * ((step / 2) % 4 == 2 ? 1.5 : 1.0);
            bass.amplitude = 0.18;
            bass.attack = 0.005;
            bass.release = eighth;
            Mix(mix, soundtext::Synthesise(bass), start);
        }
        // Percussion: short bursts of filtered noise.
        if (mood->drumEvery > 0 && step % static_cast<size_t>(mood->drumEvery) == 0)
        {
            soundtext::SSynthSpec drum;
            drum.shape = soundtext::SSynthSpec::Shape::Noise;
            drum.rate = static_cast<uint32_t>(rate);
            drum.channels = 2;
            drum.seconds = 0.08;
            drum.amplitude = (step % 8 == 0) ? 0.2 : 0.1;
            // Derived from the step instead of the generator, so drums leave the melody's draws
            // alone.
            drum.seed = seed + static_cast<uint32_t>(step);
            drum.release = 0.07;
            drum.lowPass = (step % 8 == 0) ? 400.0 : 5000.0;
            Mix(mix, soundtext::Synthesise(drum), start);
        }
    }
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
    return out;
}

} // namespace mpegenc
