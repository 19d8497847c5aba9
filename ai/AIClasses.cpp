/*
 * Builds one table that pairs three class ids with their C++ types and hands it to the registry in
 * a single call, with the element count taken from the array.
 */
#include "ai/AIClasses.h"

#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/CGamePlayerRef.h"
#include "objects/CClassRegistry.h"
#include "objects/ClassIds.h"

#include <iterator>

void RegisterAIClasses(CClassRegistry& registry)
{
    const CClassInfo classes[] = {
        CClassInfo::For<CGamePlayerRef>(ClassIds::GamePlayerRef),
        CClassInfo::For<CAIPlayer>(ClassIds::AIPlayer),
        CClassInfo::For<CAIPlatoon>(ClassIds::AIPlatoon),
    };
    registry.RegisterTable(classes, static_cast<int32_t>(std::size(classes)));
}
