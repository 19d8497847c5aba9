// What a map object answers about passages: the root answers of an object that is no passage.
#include "objects/CMapObject.h"

CMapObject* CMapObject::GetLinkedObject()
{
    return nullptr;
}

void CMapObject::GetLinkingObjects(CRefArray& list)
{
    list.RemoveAll();
}

void CMapObject::GetAimPoint(CShort3& position, CByte3& direction)
{
    position = m_ptLoc;
    direction = m_dir;
}

void CMapObject::GetExitPoint(CShort3& position, CByte3& direction)
{
    position = m_ptLoc;
    direction = m_dir;
}
