// The planning operations that the notifications call. Their work belongs to the think tasks (unit intake, site
// search, bridge sites, catalogues); until those are built each only records its call for whoever listens, and the
// callers already pass what the tasks will need.
#include "ai/CAIPlayer.h"
#include "app/state/StubCalls.h"
#include "objects/CGeneric.h"

namespace
{

int32_t StubTypeOf(const CGeneric* object)
{
    return object != nullptr ? object->GetTypeId() : -1;
}

} // namespace

void CAIPlayer::AddToSites(const CShort3& cell, const CInt4&, CAIBridgeSiteList& sites)
{
    RecordStubCall("CAIPlayer::AddToSites %d %d %d %d", cell.x, cell.y, cell.z, &sites == &m_aMissingSites1 ? 1 : 2);
}

void CAIPlayer::AddPieceToSites(CGeneric* piece, CAIBridgeSiteList& sites)
{
    RecordStubCall("CAIPlayer::AddPieceToSites %d %d", StubTypeOf(piece), &sites == &m_aMissingSites1 ? 1 : 2);
}
