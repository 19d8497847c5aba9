#pragma once

#include "ui/dialogs/options/COptionsPage.h"

#include <cstdint>

// The sound page: six volumes, the soundtrack, swapped stereo channels and network voice. The general and the music
// volume follow their sliders at once and Back puts them back; the rest is applied when the accepted page closes.
class CSoundOptionsPage : public COptionsPage
{
public:
    static constexpr int32_t Kind = 0x100021;
    int32_t GetDialogKind() override { return Kind; }

    void Init() override;
    void Accept(int32_t reopenMenu) override;
    void Reset() override;
    void Back() override;
    // Moves of the general and music sliders; 1 when the event was one of them.
    int32_t OnSlider(int32_t id, int32_t position);

    int32_t savedGeneralVolume = 0;
    int32_t savedTrackVolume = 0;

private:
    void FillControls();
};

namespace SoundOptionsControl
{
// The volume sliders in the record's order (sound kinds 0, 1, 4, 5, 8 and 9).
inline constexpr int32_t Volumes[] = {1435, 1268, 1269, 1270, 1271, 1277};
inline constexpr int32_t General = 1435;
inline constexpr int32_t Music = 1268;
inline constexpr int32_t SoundTrack = 1480;
inline constexpr int32_t SwapChannels = 1481;
inline constexpr int32_t NetVoice = 1482;
} // namespace SoundOptionsControl

// Constructs and opens the page (template 15566 in the front end, 15524 in a game; screen 26).
CIfDialog* ShowSoundOptions();
int32_t SoundOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param);
