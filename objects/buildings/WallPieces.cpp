/*
 * Recognises wall pieces, which are either buildings of the wall kind or passive objects carrying
 * the wall flag, and refreshes those around a given object. The refresh gathers the pieces on the
 * same level within one cell of the object's footprint, then lets the passive ones update their
 * shape. The object itself is left out.
 */
#include "objects/buildings/WallPieces.h"

#include "core/CInt4.h"
#include "objects/CPassive.h"
#include "objects/CParRecord.h"
#include "objects/active/BucketWalk.h"
#include "objects/buildings/CBuilding.h"

#include <algorithm>
#include <vector>

namespace wallpieces
{

bool IsWallPiece(const CMapObject* object)
{
    if (auto* building = dynamic_cast<const CBuilding*>(object))
        return building->GetKind() == CBuilding::KindWall;
    auto* passive = dynamic_cast<const CPassive*>(object);
    return passive != nullptr && (passive->GetPassiveKind() & WallPieceFlag) != 0;
}

void UpdateWallNeighbours(CMapObject* object)
{
    if (object == nullptr)
        return;
    const CShort3& at = object->GetPosition();
    const int32_t level = at.GetLevel();
    CInt4 rect;
    object->GetFootprintRectAt(rect, at.GetCellX(), at.GetCellY(), object->GetDirection().x);
    rect = CInt4(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
    // Collected first: a piece that changes its shape may change the grid.
    std::vector<CMapObject*> pieces;
    // Buckets are 4 x 4 cells and the far edge is exclusive: rows 9 to 13 cover cells 9 to 12, so
    // buckets 2 and 3.
    for (int32_t by = std::max(rect.top, 0) >> 2; by <= (std::max(rect.bottom - 1, 0) >> 2); ++by)
    {
        for (int32_t bx = std::max(rect.left, 0) >> 2; bx <= (std::max(rect.right - 1, 0) >> 2); ++bx)
        {
            activebuckets::ForEach(bx, by, [&](CGeneric* entry) {
                CGeneric* main = entry->GetMainObject();
                auto* piece = main != nullptr ? main->AsMapObject() : nullptr;
                // Several entries can lead to the same main object, so duplicates are dropped.
                if (piece == nullptr || piece == object || !IsWallPiece(piece) ||
                    std::find(pieces.begin(), pieces.end(), piece) != pieces.end())
                    return;
                const CShort3& p = piece->GetPosition();
                // Buckets reach beyond the rectangle, so each position is checked again.
                if (p.GetLevel() != level || p.GetCellX() < rect.left || p.GetCellX() >= rect.right ||
                    p.GetCellY() < rect.top || p.GetCellY() >= rect.bottom)
                    return;
                // Keeps the piece alive until its turn, even if an earlier update removes it.
                piece->AddRef();
                pieces.push_back(piece);
            });
        }
    }
    for (CMapObject* piece : pieces)
    {
        if (auto* passive = dynamic_cast<CPassive*>(piece))
            passive->UpdateWallShape();
        piece->Release();
    }
}

} // namespace wallpieces
