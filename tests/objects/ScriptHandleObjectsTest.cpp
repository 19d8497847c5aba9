#include "ai/CAIPlatoon.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CScriptHandles.h"

#include <gtest/gtest.h>

namespace script_handle_objects_test
{

TEST(ScriptHandleObjects, EngineObjectsResolveByTheirClassBits)
{
    CScriptHandles handles;
    auto* platoon = new CAIPlatoon();
    CPlayer player;
    CAIW aiw;
    const uint32_t hPlatoon = handles.HandleOf(platoon);
    const uint32_t hPlayer = handles.HandleOf(&player);
    const uint32_t hAiw = handles.HandleOf(&aiw);

    EXPECT_EQ(handles.ResolveAs<CGeneric>(hPlatoon, ClassIds::Generic), platoon);
    EXPECT_EQ(handles.ResolveAs<CAIPlatoon>(hPlatoon, ClassIds::AIPlatoon), platoon);
    EXPECT_EQ(handles.ResolveAs<CPlayer>(hPlayer, ClassIds::Player), &player);
    EXPECT_EQ(handles.ResolveAs<CAIW>(hAiw, ClassIds::AIW), &aiw);
    // A player where a game object is needed, a platoon where a player is: null.
    EXPECT_EQ(handles.Resolve(hPlayer, ClassIds::Generic), nullptr);
    EXPECT_EQ(handles.Resolve(hPlatoon, ClassIds::Player), nullptr);

    // A reference a script retains keeps the platoon; giving both back destroys it and its handle goes stale.
    EXPECT_TRUE(handles.Retain(hPlatoon));
    EXPECT_EQ(platoon->GetRefCount(), 2);
    platoon->Release();
    EXPECT_EQ(handles.ResolveAs<CAIPlatoon>(hPlatoon, ClassIds::AIPlatoon), platoon);
    EXPECT_TRUE(handles.Release(hPlatoon));
    EXPECT_EQ(handles.Resolve(hPlatoon, 0), nullptr);
    EXPECT_EQ(handles.LiveCount(), 2u);
}

} // namespace script_handle_objects_test
