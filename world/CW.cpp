#include "world/CW.h"

#include "app/state/StubCalls.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "script/mission/CAIW.h"

#include <atomic>

namespace
{

std::atomic<bool> s_readingLevelObjects{false};

} // namespace

CW::CW(CLevelInfo*, void*) : m_script(new CAIW(this)) {}

CW::~CW()
{
    ReleaseGridObjects();
    delete m_script;
}

void CW::ReleaseGridObjects()
{
    // The grid's references go; objects that nothing else holds go with them.
    while (m_grid.GetSize() > 0)
    {
        CGeneric* object = m_grid[m_grid.GetSize() - 1];
        m_grid.RemoveAt(m_grid.GetSize() - 1);
        if (auto* mapObject = dynamic_cast<CMapObject*>(object))
            mapObject->ForgetGridWorld(this);
        object->Release();
    }
}

int32_t CW::GetTypeReplacement(int32_t typeId, int32_t& replacement) const
{
    return m_replacements.Lookup(typeId, replacement) ? 1 : 0;
}

void CW::SetTypeReplacement(int32_t typeId, int32_t replacement)
{
    m_replacements.SetAt(typeId, replacement);
}

void CW::AddObjectToGrid(CGeneric* object, int32_t, int32_t)
{
    if (object == nullptr)
        return;
    object->AddRef();
    m_grid.Add(object);
}

void CW::RemoveObjectFromGrid(CGeneric* object, int32_t, int32_t)
{
    const int32_t index = m_grid.Find(object);
    if (index < 0)
        return;
    m_grid.RemoveAt(index);
    object->Release();
}

bool CW::IsReadingLevelObjects()
{
    return s_readingLevelObjects;
}

void CW::SetReadingLevelObjects(bool reading)
{
    s_readingLevelObjects = reading;
}

uint32_t CW::GetClassId() const
{
    return ClassIds::W;
}

int32_t CW::CreateEmpty(int32_t width, int32_t height, int32_t left, int32_t top)
{
    RecordStubCall("CW::CreateEmpty %d %d %d %d", width, height, left, top);
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || width % SizeStep != 0 || height % SizeStep != 0 ||
        left + width > GridSize || top + height > GridSize)
        return 0;
    m_rect = CInt4(left, top, left + width, top + height);
    return 1;
}

void CW::Step(uint32_t worldStepFlags)
{
    ++m_tickCount;
    RecordStubCall("CW::Step %s 0x%X", m_levelName.c_str(), worldStepFlags);
}

void CW::EditorStep()
{
    RecordStubCall("CW::EditorStep %s", m_levelName.c_str());
}

int32_t CW::RecomputeCellData(uint32_t flags, int32_t, uint32_t moreFlags)
{
    RecordStubCall("CW::RecomputeCellData %s 0x%X 0x%X", m_levelName.c_str(), flags, moreFlags);
    return 1;
}

void CW::RefreshViewFlags()
{
    RecordStubCall("CW::RefreshViewFlags %s", m_levelName.c_str());
}

void CW::ShutdownWorldScript(int32_t flag)
{
    RecordStubCall("CW::ShutdownWorldScript %s %d", m_levelName.c_str(), flag);
}

void CW::Shutdown()
{
    RecordStubCall("CW::Shutdown %s", m_levelName.c_str());
}

void CW::OnWorldRemoved(CW* world)
{
    RecordStubCall("CW::OnWorldRemoved %s %s", m_levelName.c_str(), world != nullptr ? world->m_levelName.c_str() : "");
}

void CW::PlayerAdded(CGamePlayer*)
{
    RecordStubCall("CW::PlayerAdded %s", m_levelName.c_str());
}

int32_t CW::FindSceneArea(int32_t, int32_t, int32_t, int32_t, CInt4&, CStr&)
{
    return 0;
}

void CW::SnapshotSceneArea(const CInt4&) {}

void CW::SetSceneRectangle(const CInt4& rect, const CStr& name)
{
    m_rect = rect;
    m_levelName = name;
}

void CW::CopySceneArea(CW*, CWorldSnapshot*, CW*, int32_t) {}

void CW::RestoreSceneArea()
{
    RecordStubCall("CW::RestoreSceneArea %s", m_levelName.c_str());
}

void CW::UnlinkBlockEntries() {}

void CW::FreeBlockLists() {}
