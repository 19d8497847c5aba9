#pragma once

#include "core/CShort3.h"
#include "core/TService.h"

#include <atomic>
#include <cstdint>

class CMusicManager;
class CObjectArchive;

// A shared set of sounds of an object type (its voices and effects), reference counted. The sound subsystem's sets
// carry more; the logic only holds and hands them back.
class CSoundSet
{
public:
    explicit CSoundSet(int32_t typeId) : m_typeId(typeId) {}
    virtual ~CSoundSet() = default;
    CSoundSet(const CSoundSet&) = delete;
    CSoundSet& operator=(const CSoundSet&) = delete;

    int32_t GetTypeId() const { return m_typeId; }
    void AddRef() { ++m_refs; }
    // Drops one reference (through the sound service, which owns the sets); answers the references left.
    int32_t Release();

    std::atomic<int32_t> m_refs{1};

private:
    int32_t m_typeId;
};

// What the game logic asks of the sound system. The sound subsystem installs its own; this interface's own bodies
// load no sets and play nothing. Game logic never depends on whether a sound played.
class CSoundService
{
public:
    virtual ~CSoundService() = default;
    // The shared sound set of an object type with one more reference, loaded on first use; null without one.
    virtual CSoundSet* GetSoundSet(int32_t typeId);
    // Drops one reference of a set; at 0 the set goes.
    virtual int32_t ReleaseSoundSet(CSoundSet* set);
    // Plays an object's voice for the local player (position null: not positioned). The player has already paced it.
    // Without a sound system it only counts the call.
    virtual void PlayVoice(const CSoundSet* set, int32_t voiceKind, int32_t wounded, const CShort3* position);

    // The game flow's requests: the wave packs released (front end), every sound stopped (a world going), the music
    // faded out (an area scene starts).
    virtual void WavePacksRelease();
    virtual void StopAllSounds();
    virtual void MusicFadeOut();
    // A wave file of the wave folder by its name within it, with one more reference (null when it cannot be
    // loaded); played as an interface sound; its reference dropped.
    virtual void* WaveGet(const char* name);
    virtual void PlayInterfaceSound(void* wave);
    virtual void WaveRelease(void* wave);
    // A wave played non-positionally at the dialog volume, or at the volume of sound kind 0..9 (0 general, 1 track,
    // 2 interface track, 3 movie track, 4 effects, 5 units, 6 buildings, 7 interface, 8 dialogs, 9 environment).
    virtual void PlayDialogSound(void* wave);
    virtual void PlaySoundOfKind(void* wave, int32_t kind);
    // The volume (0..255) of a sound kind (0 general: 0 stops every sound; 1 the music, at once), as the option
    // pages' sliders move it. This interface's own body changes nothing.
    virtual void SetSoundVolume(int32_t kind, int32_t volume) { (void)kind, (void)volume; }
    // The sound rows of a saved game: per list of playing sounds (one-shot, looped) a count and each sound's source
    // and owner as object references. This interface's own body has no sounds: two empty lists.
    virtual void SaveSoundState(CObjectArchive& archive);

    // The talk lines of an object type's sound list: per talk group (20 to 29) its wave variants, each with its data
    // size in bytes, sample rate, bits per sample, stereo flag and answer mask (bit n allows an answer from group
    // 20 + n). Answers the group's variant count (at most the capacity are written); this interface's own body
    // knows no lines.
    struct STalkWave
    {
        uint32_t bytes = 0;
        uint32_t sampleRate = 0;
        uint16_t bitsPerSample = 0;
        uint8_t stereo = 0;
        uint32_t answerMask = 0;
    };
    static constexpr int32_t FirstTalkGroup = 20;
    static constexpr int32_t LastTalkGroup = 29;
    virtual int32_t GetTalkWaves(int32_t typeId, int32_t group, STalkWave* out, int32_t capacity);
    // Plays a talk line (the type's wave variant of the group) at the speaker's position for the local player,
    // skipping the milliseconds of it already spoken. Game logic never depends on whether it played.
    virtual void PlayTalkLine(int32_t typeId, int32_t group, int32_t variant, int32_t skipMs, const CShort3& position);

    // An announcement of a side's sound set (its entry for the kind) at the interface volume.
    virtual void PlayAnnouncement(const CSoundSet* set, int32_t kind) { (void)set, (void)kind; }
    // Talks: the format of a wave of the wave cache (false for no wave), the wave as the dialog sound, the dialog
    // sound stopped, and the rate the sound output runs at.
    virtual bool GetWaveFormat(void* wave, STalkWave& format)
    {
        (void)wave, (void)format;
        return false;
    }
    virtual void PlayDialogWave(void* wave) { (void)wave; }
    virtual void StopDialogSound() {}
    virtual int32_t GetOutputRate() { return 22050; }

    // ---- Music that campaign and mission scripts start. This interface's own bodies write one trace line. ----
    // The music player plays the file when music is on (a game without a human player's controller; with one, its
    // music manager plays the track once).
    virtual void MusicPlay(const char* name);
    // The music manager of the human player's controller: its choices and the music they start belong to the sound
    // system. This interface's own bodies keep the record as a game without music would: a new race resets the
    // picks, a battle is noted for the next step, nothing plays.
    virtual void MusicSetRace(CMusicManager& manager, int32_t race);
    virtual void MusicStep(CMusicManager& manager, int32_t force) { (void)manager, (void)force; }
    virtual void MusicOnBattle(CMusicManager& manager);
    virtual void MusicPlayCustomTrack(CMusicManager& manager, const char* file) { (void)manager, (void)file; }
    virtual void MusicManagerLoaded(CMusicManager& manager) { (void)manager; }
    virtual void MusicManagerGone(CMusicManager& manager) { (void)manager; }

    std::atomic<int32_t> m_voiceCalls{0};
    // Rises once per pass of the sound system over the objects; map objects stamp it to be heard once a pass.
    int32_t m_passCounter = 0;
};

inline CSoundService& SoundService()
{
    return TService<CSoundService>::Get();
}

inline CSoundSet* SoundSetsGet(int32_t typeId)
{
    return SoundService().GetSoundSet(typeId);
}
