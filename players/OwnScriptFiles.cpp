/*
 * Builds the list of file ids in a fixed order, scripts first and then the two banner files, with
 * each path resolved to its id through the file system.
 */
#include "players/OwnScriptFiles.h"

#include "core/CSWDFileSystem.h"
#include "objects/ObjectCreation.h"
#include "players/CLocalPlayer.h"

namespace
{

CGuid OwnFileId(const CStr& name)
{
    CSWDFileInfo info;
    // The order of these tests matters, since info.guid is filled by the lookup and may still be
    // empty afterwards.
    if (name.IsEmpty() || CSWDFileSystem::Instance().Lookup(name, info) == nullptr || !info.guid)
        return CGuid();
    return info.guid->GetGuid();
}

} // namespace

void ListOwnScriptFiles(CRecord16Array& list)
{
    CRecord16Array scripts;
    ListUnitScripts(scripts);
    list.SetSize(0, -1, 0);
    for (int32_t i = 0; i < scripts.GetSize(); ++i)
    {
        if (scripts[i].IsSet())
            list.Add(scripts[i]);
    }
    CStr path;
    if (CLocalPlayer::GetProfileBannerPath(path) != 0)
    {
        const CGuid id = OwnFileId(path);
        if (id.IsSet())
            list.Add(id);
    }
    if (CLocalPlayer::GetProfileBannerStatPath(path) != 0)
    {
        const CGuid id = OwnFileId(path);
        if (id.IsSet())
            list.Add(id);
    }
}
