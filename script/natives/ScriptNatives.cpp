/*
 * Prepares the script runtime for native calls: it sets which object class each kind of script
 * array holds, then has one binder per group of natives fill the shared native table. The table's
 * own bound count is the only record that this has happened, so a repeated call changes neither
 * masks nor bindings.
 */
#include "script/natives/ScriptNatives.h"

#include "script/natives/BuildWorkerNatives.h"
#include "script/natives/BuilderNatives.h"
#include "script/natives/CameraNatives.h"
#include "script/natives/CampaignNatives.h"
#include "script/natives/CommandNatives.h"
#include "script/natives/ConsoleCommandNatives.h"
#include "script/natives/GameObjectNatives.h"
#include "script/natives/GameObjectNativesB.h"
#include "script/natives/GlobalNatives.h"
#include "script/natives/HarvesterNatives.h"
#include "script/natives/PlatoonNatives.h"
#include "script/natives/PlayerMiscNatives.h"
#include "script/natives/PlayerNatives.h"
#include "script/natives/ResearchUpdateNatives.h"
#include "script/natives/SpyNatives.h"
#include "script/natives/TalkNatives.h"
#include "script/natives/RootNatives.h"
#include "script/natives/SerializeNatives.h"
#include "script/natives/UnitNatives.h"
#include "script/natives/WorldNatives.h"
#include "objects/ClassIds.h"
#include "script/mission/MissionNatives.h"
#include "script/runtime/ArrayNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptArray.h"

void BindScriptNatives()
{
    CNativeTable& table = CNativeTable::Instance();
    // Bound already: the classes were registered again after a release, and the table keeps its bindings.
    if (table.GetBoundCount() != 0)
    {
        // Leaves before the element masks too, so they are set only on the pass that binds. A
        // native bound in this table ahead of this function would make the count nonzero and skip
        // everything below.
        return;
    }
    // The objects each object array holds: game objects, units (active objects), platoon members and platoons.
    CScriptArray::SetElementMask(CScriptArray::GameObjects, ClassIds::Generic);
    CScriptArray::SetElementMask(CScriptArray::Units, ClassIds::Active);
    // Same mask as GameObjects, so the mask alone does not tell these two kinds of array apart.
    CScriptArray::SetElementMask(CScriptArray::Class7Objects, ClassIds::Generic);
    CScriptArray::SetElementMask(CScriptArray::Platoons, ClassIds::AIPlatoon);
    BindArrayNatives(table);
    BindRootNatives(table);
    // Walks the entries the table has at this moment and binds those whose name matches, which is
    // why the script classes must be registered first: an entry added later would stay unbound.
    BindSerializeNatives(table);
    BindPlayerNatives(table);
    BindSpyNatives(table);
    BindResearchUpdateNatives(table);
    BindPlayerMiscNatives(table);
    BindWorldNatives(table);
    BindBuildWorkerNatives(table);
    BindHarvesterNatives(table);
    BindCommandNatives(table);
    BindCampaignNatives(table);
    BindMissionNatives(table);
    BindBuilderNatives(table);
    BindGameObjectStateNatives(table);
    BindGameObjectSearchNatives(table);
    BindGameObjectGameNatives(table);
    BindGameObjectOrderNatives(table);
    BindGameObjectModeNatives(table);
    BindGameObjectWeaponNatives(table);
    BindGameObjectTargetNatives(table);
    BindGameObjectRPGNatives(table);
    BindConsoleCommandNatives(table);
    BindGlobalNatives(table);
    BindCameraNatives(table);
    BindTalkNatives(table);
    BindPlatoonNatives(table);
    BindUnitNatives(table);
}
