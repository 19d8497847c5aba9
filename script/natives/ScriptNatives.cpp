#include "script/natives/ScriptNatives.h"

#include "script/natives/PlayerNatives.h"
#include "script/natives/RootNatives.h"
#include "script/natives/SerializeNatives.h"
#include "script/natives/WorldNatives.h"
#include "script/runtime/CNativeTable.h"

void BindScriptNatives()
{
    CNativeTable& table = CNativeTable::Instance();
    // Bound already: the classes were registered again after a release, and the table keeps its bindings.
    if (table.GetBoundCount() != 0)
    {
        return;
    }
    BindRootNatives(table);
    BindSerializeNatives(table);
    BindPlayerNatives(table);
    BindWorldNatives(table);
}
