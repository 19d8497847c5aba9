#pragma once

#include "core/ArrayTypes.h"

// The files a computer shows its peers before a network game, so that every computer ends up with the same ones:
// the file ids of the compiled unit scripts "Units\*.kco" of the file system, then those of the profile's banner
// textures "BannerUser.tex" and "BannerUserStat.tex" when the file system has them. A file without an id is left
// out, since an all-zero id ends a list on the wire. The list is emptied first.
void ListOwnScriptFiles(CRecord16Array& list);
