#pragma once

#include "tools/soundtext/WaveTools.h"

#include <string>

namespace soundtext
{

// The speech synthesiser the tools speak with: the program espeak-ng, found in PATH and run with an argument array
// (never through a shell). Its output repeats byte for byte for one version, so the tools insist on that version.
inline constexpr const char* SpeechProgram = "espeak-ng";
inline constexpr const char* SpeechVersion = "1.51";

// Checks that the synthesiser is there and of the expected version; false with a reason (and what to install).
bool CheckSpeechProgram(std::string& problem);

// Speaks a text in a voice ("en+m3") at a speed in words a minute: 16-bit mono PCM at the synthesiser's rate
// (22050 Hz). False with a reason when the program cannot run, fails or gives no sound.
bool Speak(const std::string& voice, int32_t wordsPerMinute, const std::string& text, SPcmWave& wave,
           std::string& problem);

} // namespace soundtext
