// The world's lists that its tick steps: delayed creations, area effects, map-sign lifetimes, and the two object
// registries.
#include "world/CW.h"

#include "objects/CExplosionSequence.h"
#include "objects/passive/ArtefactCreation.h"
#include "script/mission/CAIW.h"

namespace
{

void RemoveFirst(CObjectRefList& list, CRefObject* object)
{
    list.RemoveAt(list.Find(object));
}

void AddHeld(CObjectRefList& list, CRefObject* object)
{
    if (object == nullptr)
        return;
    object->AddRef();
    list.Add(object);
}

} // namespace

void CW::AddDelayedCreation(int32_t typeId, int32_t x, int32_t y, int32_t level, int32_t value1, int32_t value2,
                            int32_t countdown)
{
    m_aDelayedCalls.Add(SDelayedCreation{typeId, x, y, level, value1, value2, countdown});
}

void CW::StepDelayedCreations()
{
    for (int32_t i = 0; i < m_aDelayedCalls.GetSize();)
    {
        SDelayedCreation& entry = m_aDelayedCalls[i];
        if (entry.countdown > 0)
        {
            --entry.countdown;
            ++i;
            continue;
        }
        // The record goes before the object comes, so a creation that adds records of its own finds a settled
        // list.
        const SDelayedCreation fired = entry;
        m_aDelayedCalls.RemoveAt(i);
        CreateArtefactOfType(fired.typeId, fired.x, fired.y, fired.level, 0, fired.value1, fired.value2);
    }
}

void CW::AddAreaEffect(CExplosionSequence* sequence)
{
    if (sequence != nullptr)
        m_aAreaEffects.Add(sequence);
}

void CW::StepAreaEffects()
{
    CInt4 area;
    if (m_script != nullptr)
        area = m_script->m_rcLimitedStep;
    const bool limited = area.left < area.right || area.top < area.bottom;
    for (int32_t i = 0; i < m_aAreaEffects.GetSize();)
    {
        auto* sequence = dynamic_cast<CExplosionSequence*>(m_aAreaEffects[i]);
        if (sequence == nullptr)
        {
            m_aAreaEffects.RemoveAt(i);
            continue;
        }
        const int32_t x = sequence->GetPosition().GetUX() / 256;
        const int32_t y = sequence->GetPosition().GetUY() / 256;
        if (limited && !(area.left <= x && x < area.right && area.top <= y && y < area.bottom))
        {
            ++i;
            continue;
        }
        // The list's reference may be the last: hold one across the step.
        sequence->AddRef();
        const int32_t running = sequence->Step(this);
        if (running == 0)
        {
            // The step may have changed the list; remove this very entry.
            RemoveFirst(m_aAreaEffects, sequence);
        }
        else
        {
            ++i;
        }
        sequence->Release();
    }
}

void CW::StepMapSigns()
{
    for (int32_t i = 0; i < m_aMapSigns.GetSize();)
    {
        int32_t& lifetime = m_aMapSigns[i].lifetime;
        if (lifetime >= 0 && --lifetime <= 0)
            m_aMapSigns.RemoveAt(i);
        else
            ++i;
    }
}

void CW::AddObjectA(CRefObject* object)
{
    AddHeld(m_aObjectsA, object);
}

void CW::RemoveObjectA(CRefObject* object)
{
    RemoveFirst(m_aObjectsA, object);
}

void CW::AddObjectB(CRefObject* object)
{
    AddHeld(m_aObjectsB, object);
}

void CW::RemoveObjectB(CRefObject* object)
{
    RemoveFirst(m_aObjectsB, object);
}
