/*
 * Previews and stores the sound options. Init keeps the two volumes that can be heard while their
 * sliders move, then fills the controls from settings; slider events go straight to the sound
 * service without touching settings. Accept reads the controls back into settings before the base
 * class takes over, while Back sends the kept volumes to the service again.
 */
#include "ui/dialogs/options/CSoundOptionsPage.h"

#include "core/INTERFACE3/CIfSlider.h"
#include "sound/services/CSoundService.h"

#include <cstddef>

namespace
{

constexpr int32_t FrontEndTemplate = 15566;
constexpr int32_t GameTemplate = 15524;
constexpr int32_t MaxVolume = 255;
// Kinds address the sound service, indexes the record's volumes. They agree for these two but not
// beyond: the third slider has index 2 and kind 4.
constexpr int32_t GeneralKind = 0;
constexpr int32_t MusicKind = 1;
constexpr size_t GeneralIndex = 0;
constexpr size_t MusicIndex = 1;

constexpr const char* SoundTrackLines[] = {"translateSoundTrackNone", "translateOptionsSoundtrackDefault",
                                           "translateSoundTrackType1", "translateSoundTrackType2"};

} // namespace

void CSoundOptionsPage::Init()
{
    COptionsPage::Init();
    savedGeneralVolume = settings.volumes[GeneralIndex];
    savedTrackVolume = settings.volumes[MusicIndex];
    FillControls();
}

void CSoundOptionsPage::FillControls()
{
    for (size_t k = 0; k < settings.volumes.size(); ++k)
        SetTrackBar(SoundOptionsControl::Volumes[k], 0, MaxVolume, settings.volumes[k]);
    // The stored track type is itself the line number, so the order of SoundTrackLines must follow
    // the type numbers; 4 is the length of that array.
    FillCombo(SoundOptionsControl::SoundTrack, SoundTrackLines, 4, settings.musicTrackType);
    FillSwitch(SoundOptionsControl::SwapChannels, "translateSwapChannelsOff", "translateSwapChannelsOn",
               settings.swapChannels);
    FillSwitch(SoundOptionsControl::NetVoice, "translateNetVoiceOff", "translateNetVoiceOn", settings.useNetVoice);
}

int32_t CSoundOptionsPage::OnSlider(int32_t id, int32_t position)
{
    if (id == SoundOptionsControl::General)
        SoundService().SetSoundVolume(GeneralKind, position);
    else if (id == SoundOptionsControl::Music)
        SoundService().SetSoundVolume(MusicKind, position);
    else
        return 0;
    return 1;
}

void CSoundOptionsPage::Accept(int32_t reopenMenu)
{
    for (size_t k = 0; k < settings.volumes.size(); ++k)
        settings.volumes[k] = TrackBarPosition(SoundOptionsControl::Volumes[k], settings.volumes[k]);
    ReadCombo(SoundOptionsControl::SoundTrack, settings.musicTrackType);
    ReadCombo(SoundOptionsControl::SwapChannels, settings.swapChannels);
    ReadCombo(SoundOptionsControl::NetVoice, settings.useNetVoice);
    COptionsPage::Accept(reopenMenu);
}

void CSoundOptionsPage::Reset()
{
    // The kept volumes stay as Init set them, so Back after a reset still returns to the volumes
    // the page opened with.
    LoadOptionsSoundDefaults(settings);
    SoundService().SetSoundVolume(GeneralKind, settings.volumes[GeneralIndex]);
    SoundService().SetSoundVolume(MusicKind, settings.volumes[MusicIndex]);
    FillControls();
}

void CSoundOptionsPage::Back()
{
    SoundService().SetSoundVolume(GeneralKind, savedGeneralVolume);
    SoundService().SetSoundVolume(MusicKind, savedTrackVolume);
    COptionsPage::Back();
}

int32_t SoundOptionsProc(CIfDialog* dialog, int32_t code, int32_t id, int32_t param)
{
    auto* page = dynamic_cast<CSoundOptionsPage*>(dialog);
    // Both slider notifications are tried, so the volume follows during a drag and at its end; the
    // other sliders fall through to the shared procedure.
    if (page != nullptr && (code == IfNotifyPositionChanging || code == IfNotifyPositionSettled) &&
        page->OnSlider(id, param) != 0)
        return 1;
    return OptionsPageDefaultProc(dialog, code, id, param);
}

CIfDialog* ShowSoundOptions()
{
    return OpenOptionsPage(new CSoundOptionsPage, &SoundOptionsProc, FrontEndTemplate, GameTemplate,
                           OptionsScreen::Sound);
}
