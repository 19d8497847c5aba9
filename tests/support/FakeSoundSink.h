#pragma once

#include "sound/services/CSoundService.h"

#include <map>
#include <vector>

namespace testsupport
{

// Stands in for the sound system while it lives: hands out a sound set for every type id (shared while referenced)
// and records the voices the logic plays.
class FakeSoundSink : public CSoundService
{
public:
    struct Voice
    {
        int32_t setType = -1; // -1 for no set
        int32_t kind = 0;
        int32_t wounded = 0;
        bool positioned = false;
        CShort3 position;
    };

    FakeSoundSink();
    ~FakeSoundSink() override;

    CSoundSet* GetSoundSet(int32_t typeId) override;
    int32_t ReleaseSoundSet(CSoundSet* set) override;
    void PlayVoice(const CSoundSet* set, int32_t voiceKind, int32_t wounded, const CShort3* position) override;

    const std::vector<Voice>& Voices() const { return m_voices; }
    // Sets handed out and not yet released to 0.
    int32_t LiveSets() const { return static_cast<int32_t>(m_sets.size()); }

private:
    CSoundService* m_previous;
    std::map<int32_t, CSoundSet*> m_sets;
    std::vector<Voice> m_voices;
};

} // namespace testsupport
