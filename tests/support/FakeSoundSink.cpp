/*
 * Replaces the sound service while it lives and keeps one shared set per type id, counted by
 * references. Sets still held when the fake is destroyed are deleted with it, so pointers to them
 * must not be used afterwards.
 */
#include "tests/support/FakeSoundSink.h"

namespace testsupport
{

FakeSoundSink::FakeSoundSink() : m_previous(TService<CSoundService>::Install(this)) {}

FakeSoundSink::~FakeSoundSink()
{
    TService<CSoundService>::Install(m_previous);
    for (auto& entry : m_sets)
        delete entry.second;
}

CSoundSet* FakeSoundSink::GetSoundSet(int32_t typeId)
{
    auto found = m_sets.find(typeId);
    if (found != m_sets.end())
    {
        found->second->AddRef();
        return found->second;
    }
    auto* set = new CSoundSet(typeId);
    m_sets[typeId] = set;
    return set;
}

int32_t FakeSoundSink::ReleaseSoundSet(CSoundSet* set)
{
    if (set == nullptr)
        return 0;
    const int32_t left = --set->m_refs;
    if (left <= 0)
    {
        // The entry goes first because its key is read from the set. A later request for that id
        // makes a new one.
        m_sets.erase(set->GetTypeId());
        delete set;
        return 0;
    }
    return left;
}

void FakeSoundSink::PlayVoice(const CSoundSet* set, int32_t voiceKind, int32_t wounded, const CShort3* position)
{
    Voice voice;
    voice.setType = set != nullptr ? set->GetTypeId() : -1;
    voice.kind = voiceKind;
    voice.wounded = wounded;
    voice.positioned = position != nullptr;
    if (position != nullptr)
        voice.position = *position;
    m_voices.push_back(voice);
    ++m_voiceCalls;
}

} // namespace testsupport
