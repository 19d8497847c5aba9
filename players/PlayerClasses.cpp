/*
 * Hands the class registry one table that ties three player classes to their class ids.
 */
#include "players/PlayerClasses.h"

#include "objects/CClassRegistry.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

#include <iterator>

void RegisterPlayerClasses(CClassRegistry& registry)
{
    const CClassInfo classes[] = {
        CClassInfo::For<CLocalPlayer>(ClassIds::LocalPlayer),
        CClassInfo::For<CGamePlayer>(ClassIds::GamePlayer),
        CClassInfo::For<CPlayer>(ClassIds::Player),
    };
    // The count comes from the array itself, so an added entry is registered too.
    registry.RegisterTable(classes, static_cast<int32_t>(std::size(classes)));
}
