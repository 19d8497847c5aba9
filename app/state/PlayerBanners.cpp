/*
 * Keeps the banner names in a static array and hands them out by reference, so that callers can
 * also write them.
 */
#include "app/state/PlayerBanners.h"

#include "core/Format.h"

namespace
{

CStr g_banners[PlayerTableSize];

} // namespace

CStr& PlayerTableBanner(int32_t player)
{
    if (player < 0 || player >= PlayerTableSize)
    {
        static CStr none;
        // Drops whatever an earlier caller wrote through the reference.
        none = CStr();
        return none;
    }
    return g_banners[player];
}

void ClearPlayerTableBanners()
{
    for (CStr& name : g_banners)
        name = CStr();
}

CStr DemoBannerName(int32_t side)
{
    return StrFormat("Banner%d.tex", side);
}
