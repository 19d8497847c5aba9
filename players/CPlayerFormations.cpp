// Formation moves and the quarter turn of a group: where each unit of a moved group goes. Integer arithmetic on
// cells, apart from the search for the central unit and the row length of the square, so every peer computes the
// same destinations.
#include "players/CPlayer.h"

#include "core/CDynArray.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "players/CGamePlayer.h"
#include "world/CW.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{

// Turns one group command into a separate command for each unit, with its own destination cell. An
// operation gathers the alive units and the points they are headed for into one shared working
// store, picks a central unit, lays out cells by offset, line, square or quarter turn, and hands
// each cell to SendToFormationCell, which clips and issues it. GetFormationCentre has to run
// first, as the later steps read the arrays, centre and box it fills. Since the store is shared by
// all sides and emptied when an operation ends, one formation must not start inside another.
enum : uint32_t
{
    FormationNone = 0,
    FormationKeep = 1,
    FormationSquare = 2,
    FormationLine = 3,
};

// Held in full integers, since an offset from the target can fall below 0 or above 255 before it
// is clipped.
struct CFormationPoint
{
    int32_t x;
    int32_t y;
    int32_t level;
};

// Edges are inclusive. The limits start inverted, so the first point added sets all four and an
// empty box holds no cell.
struct CFormationBox
{
    int32_t left = INT_MAX;
    int32_t top = INT_MAX;
    int32_t right = INT_MIN;
    int32_t bottom = INT_MIN;

    void Reset() { *this = CFormationBox(); }
    void Add(int32_t x, int32_t y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool Holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // A square box counts as wide. Needs at least one point, because on the empty limits the
    // subtraction would overflow.
    bool WiderThanHigh() const { return right - left >= bottom - top; }
};

// The working storage of every formation: emptied after each operation, its blocks kept, so a formation of a size
// met before allocates nothing but its commands. Game thread only.
struct CFormationWork
{
    CDynArray<CGeneric*> units;
    CDynArray<CFormationPoint> reference;
    CDynArray<CFormationPoint> queued;
    // Reused with different meanings: distances from the centre in the keep and line formations,
    // size values in the square.
    CDynArray<int32_t> values;
    CDynArray<int32_t> types;
    CDynArray<int32_t> order;
    CDynArray<uint8_t> taken;
    CFormationBox box;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t approachX = 0;
    int32_t approachY = 0;
    int32_t central = 0;

    void Grow(int32_t n)
    {
        // The size of this array stands for all of them, so they have to be grown and emptied
        // together.
        if (units.GetSize() >= n)
            return;
        // Growth of one eighth of the count, 4 to 1024 elements (step 0).
        units.SetSize(n, 0, 0);
        reference.SetSize(n, 0, 0);
        queued.SetSize(n, 0, 0);
        values.SetSize(n, 0, 0);
        types.SetSize(n, 0, 0);
        order.SetSize(n, 0, 0);
        taken.SetSize(n, 0, 0);
    }
    void Empty()
    {
        units.SetSize(0, -1, 0);
        reference.SetSize(0, -1, 0);
        queued.SetSize(0, -1, 0);
        values.SetSize(0, -1, 0);
        types.SetSize(0, -1, 0);
        order.SetSize(0, -1, 0);
        taken.SetSize(0, -1, 0);
    }
    int32_t Count() const { return units.GetSize(); }
};

CFormationWork& Work()
{
    static CFormationWork work;
    return work;
}

// The work is emptied whichever way an operation ends.
struct CFormationScope
{
    ~CFormationScope() { Work().Empty(); }
};

// Approximates the straight distance as the larger part plus half the smaller, halved in integers:
// 3 and -5 give 5 + 1 = 6.
int32_t OctagonalDistance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The same measure without rounding, for distances to a mean that lies between cells: 3 and 5 give
// 6.5.
float OctagonalDistanceF(float dx, float dy)
{
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2.0f;
}

CFormationPoint CellOf(CGeneric* object)
{
    return {object->GetCellX(), object->GetCellY(), object->GetLevel()};
}

CFormationPoint DestinationOf(const CCommand* command)
{
    return {command->m_pos1.x, command->m_pos1.y, command->m_pos1.z};
}

// The reference and queued points of one unit: where a moving unit is headed (its newest queued move, else the
// move it is walking), and where it stands otherwise.
void FormationPointsOf(CGeneric* object, CFormationPoint& reference, CFormationPoint& queued)
{
    // Both points start at the unit's cell, which is the final answer for what cannot move and for
    // a unit with no move to follow.
    reference = CellOf(object);
    queued = reference;
    if (!IsA(object->GetClassId(), ClassIds::Moveable))
        return;
    auto* unit = static_cast<CMoveable*>(object);
    if ((unit->GetCommandFlags() & (CActive::ComRecord | CActive::ComQuickRecord)) != 0)
    {
        const CPtrArray<CCommand>& list = unit->GetCommandList();
        // Only commands after the current one are still to come. With five commands and index 2,
        // entries 4 and 3 are looked at, newest first; an index of -1 starts from entry 0.
        const int32_t first = std::max(unit->GetCommandIndex() + 1, 0);
        for (int32_t i = list.GetSize() - 1; i >= first; --i)
        {
            const CCommand* command = list[i];
            if (command != nullptr && command->m_nCom == CPlayer::CommandMove)
            {
                reference = DestinationOf(command);
                queued = reference;
                return;
            }
        }
    }
    // Only the reference follows the move being walked. The queued point stays at the unit's cell,
    // and that difference later tells where the group comes from.
    const CCommand* current = unit->GetCurrentCommand();
    if (current != nullptr && current->m_nCom == CPlayer::CommandMove &&
        (unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0)
        reference = DestinationOf(current);
}

// The alive units of the list in list order with their points; the box over their current cells or over their
// queued points. False when none is alive.
bool GatherFormationPoints(CPlayerUnitList& list, bool boxOverQueued, float& sumX, float& sumY)
{
    CFormationWork& work = Work();
    // Must come before the loop, which writes by index and does not append.
    work.Grow(list.GetSize());
    int32_t count = 0;
    sumX = 0.0f;
    sumY = 0.0f;
    work.box.Reset();
    for (CGeneric* object : list)
    {
        if (object == nullptr || !object->IsActive())
            continue;
        CFormationPoint reference;
        CFormationPoint queued;
        FormationPointsOf(object, reference, queued);
        // Alive units are packed without gaps, so one index means the same unit in each of the
        // arrays.
        work.units[count] = object;
        work.reference[count] = reference;
        work.queued[count] = queued;
        ++count;
        sumX += static_cast<float>(reference.x);
        sumY += static_cast<float>(reference.y);
        if (boxOverQueued)
            work.box.Add(queued.x, queued.y);
        else
            work.box.Add(object->GetCellX(), object->GetCellY());
    }
    // Only this array is cut to the alive count, and Count() reads it. The others may be longer,
    // so loops must stop at Count().
    work.units.SetSize(count, -1, 0);
    return count > 0;
}

// The line or the square turns across the direction the group comes from when it approaches mostly along one
// axis.
bool TurnAcrossApproach(bool alongX, int32_t targetX, int32_t targetY, int32_t reach)
{
    const CFormationWork& work = Work();
    // The approach point is the central unit's queued point, so these are the distances the group
    // still has to cover on each axis.
    const int32_t dx = std::abs(work.approachX - targetX);
    const int32_t dy = std::abs(work.approachY - targetY);
    // With reach 3, dx 4 and dy 9, the approach is long enough and 4 <= 6, so a layout along y
    // turns to run along x. In the mirrored case below, dx 9 and dy 4 turn one along x to run
    // along y. A short or diagonal approach keeps the layout given by the box.
    if (!alongX)
        return dy > reach && dx <= 2 * dy / 3;
    return !(dx > reach && dy <= 2 * dx / 3);
}

// Takes an index into the units, not a place in the sorted order. It is meaningful only after
// MoveInSquare has filled the size values; in the other formations the same array holds distances.
bool IsSmallUnit(int32_t index)
{
    const CFormationWork& work = Work();
    return IsA(work.units[index]->GetClassId(), ClassIds::Moveable) && work.values[index] <= 2;
}

} // namespace

// The centre is the reference point of a real unit, the one nearest the mean, not the mean itself.
// For units at x 10, 11 and 18 in one row the mean is 13, and the unit at 11 becomes central.
// Returns 0 when no unit is alive, which also keeps the division below from a count of 0.
int32_t CPlayer::GetFormationCentre(CPlayerUnitList& units, bool boxOverQueued)
{
    float sumX = 0.0f;
    float sumY = 0.0f;
    if (!GatherFormationPoints(units, boxOverQueued, sumX, sumY))
        return 0;
    CFormationWork& work = Work();
    const float count = static_cast<float>(work.Count());
    const float meanX = sumX / count;
    const float meanY = sumY / count;
    work.central = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < work.Count(); ++i)
    {
        const float distance = OctagonalDistanceF(static_cast<float>(work.reference[i].x) - meanX,
                                                  static_cast<float>(work.reference[i].y) - meanY);
        // Strictly nearer, so the first unit in list order wins a tie and the choice does not
        // waver.
        if (i == 0 || distance < best)
        {
            best = distance;
            work.central = i;
        }
    }
    work.centreX = work.reference[work.central].x;
    work.centreY = work.reference[work.central].y;
    // Taken from the queued point of the same unit: while it walks a move, the centre is where it
    // is going and the approach is where it stands.
    work.approachX = work.queued[work.central].x;
    work.approachY = work.queued[work.central].y;
    return 1;
}

// Keeps a few distant units from stretching the formation. Distances of 0, 2, 2 and 14 give a mean
// of 18 / 3 = 6, so the unit at 14 lies beyond twice the mean and is treated as standing at the
// centre.
void CPlayer::AdjustKeepFormation()
{
    CFormationWork& work = Work();
    const int32_t n = work.Count();
    if (n == 0)
        return;
    int32_t sum = 0;
    int32_t positive = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t distance =
            OctagonalDistance(work.reference[i].x - work.centreX, work.reference[i].y - work.centreY);
        work.values[i] = distance;
        // Units on the centre itself are left out of the mean, which they would pull down until
        // ordinary members looked like stragglers.
        if (distance > 0)
        {
            sum += distance;
            ++positive;
        }
    }
    const int32_t mean = positive > 0 ? sum / positive : 0;
    // The box is rebuilt from cells where units stand now, while the distances above were measured
    // between the points they are headed for.
    const CFormationPoint central = CellOf(work.units[work.central]);
    work.box.Reset();
    for (int32_t i = 0; i < n; ++i)
    {
        CFormationPoint cell = CellOf(work.units[i]);
        if (work.values[i] > 2 * mean)
        {
            // A straggler counts as standing with the central unit and goes to the target itself.
            work.reference[i].x = work.centreX;
            work.reference[i].y = work.centreY;
            cell = central;
        }
        // With a mean of 6, a cell at distance 17 widens the box and one at 18 does not. When all
        // units share the centre the mean is 0, nothing is added, and the empty box holds no
        // target.
        if (OctagonalDistance(cell.x - central.x, cell.y - central.y) < 3 * mean)
            work.box.Add(cell.x, cell.y);
    }
}

// One own unit that does not accept commands makes the answer 0 for the whole group. Units of
// other sides are passed over, and a group without own units gives 1.
int32_t CPlayer::FormationAllAccept()
{
    const CFormationWork& work = Work();
    for (int32_t i = 0; i < work.Count(); ++i)
    {
        CGeneric* unit = work.units[i];
        if (IsOwnAlive(unit) && IsA(unit->GetClassId(), ClassIds::Active) &&
            static_cast<CActive*>(unit)->AcceptsCommand() == 0)
            return 0;
    }
    return 1;
}

void CPlayer::SendToFormationCell(CCommand* command, CGeneric* unit, int32_t x, int32_t y, int32_t level,
                                  uint32_t param, int32_t allAccept, int32_t replaceMove)
{
    // Allies and others shape the formation but take no command from this side.
    if (!IsOwnAlive(unit) || !IsA(unit->GetClassId(), ClassIds::Active))
        return;
    if (m_pWorld != nullptr)
    {
        // The usable rectangle; on a rectangle too small for both edges the left and top edges win.
        const CInt4 rect = m_pWorld->GetCellRect();
        // For a rectangle from 0 to 100 and a border of 4, x is kept within 5 to 94.
        const int32_t border = m_pWorld->m_nBorder;
        x = std::min(x, rect.right - border - 2);
        x = std::max(x, rect.left + border + 1);
        y = std::min(y, rect.bottom - border - 2);
        y = std::max(y, rect.top + border + 1);
    }
    // A turn is an order to the group; what the single unit receives is a plain move. Other codes
    // pass through unchanged.
    auto* move = new CCommand(command->m_nCom == CommandRotateRight || command->m_nCom == CommandRotateLeft
                                  ? static_cast<uint16_t>(CommandMove)
                                  : command->m_nCom);
    // The copies carry the sequence of the command they were made from.
    move->m_wSequence = command->m_wSequence;
    // Clamped before narrowing to a byte, where 260 would become 4 and -1 would become 255.
    // Without a world this is the only bound on the cell.
    move->m_pos1 = CByte3(static_cast<uint8_t>(std::clamp(x, 0, 255)), static_cast<uint8_t>(std::clamp(y, 0, 255)),
                          static_cast<uint8_t>(level));
    move->m_dwParam = param;
    static_cast<CActive*>(unit)->SetCommand(move, 1, allAccept, replaceMove);
    // Gives up the reference held since creation, so the command must not be used here after this
    // line.
    move->Release();
}

// A single unit, or a parameter that names no formation, gets the command directly. The result is
// 1 in each case, even when the formation found no alive unit.
int32_t CPlayer::MoveInFormation(CCommand* command, CPlayerUnitList& units)
{
    if (units.GetSize() > 1)
    {
        switch (command->m_dwParam)
        {
            case FormationKeep:
                MoveKeepFormation(command, units);
                return 1;
            case FormationSquare:
                MoveInSquare(command, units);
                return 1;
            case FormationLine:
                MoveInLine(command, units);
                return 1;
            default:
                break;
        }
    }
    GiveToUnits(command, units);
    return 1;
}

int32_t CPlayer::MoveKeepFormation(CCommand* command, CPlayerUnitList& units)
{
    CFormationScope scope;
    if (GetFormationCentre(units, false) == 0)
        return 0;
    // Has to follow the centre search and precede the box test, since it replaces the box and
    // rewrites the stragglers' points.
    AdjustKeepFormation();
    CFormationWork& work = Work();
    const int32_t targetX = command->m_pos1.x;
    const int32_t targetY = command->m_pos1.y;
    // A target inside the group's own box means closing up, so all units are sent to that one
    // cell. Otherwise each keeps its offset: with the centre at 20, a unit at 23 and the target at
    // 50, it goes to 53.
    const bool gather = work.box.Holds(targetX, targetY);
    // Asked once before any unit gets its command, so the whole group is issued with the same
    // answer.
    const int32_t allAccept = FormationAllAccept();
    for (int32_t i = 0; i < work.Count(); ++i)
    {
        const int32_t x = gather ? targetX : targetX + work.reference[i].x - work.centreX;
        const int32_t y = gather ? targetY : targetY + work.reference[i].y - work.centreY;
        SendToFormationCell(command, work.units[i], x, y, command->m_pos1.z, command->m_dwParam, allAccept, 0);
    }
    return 1;
}

int32_t CPlayer::MoveInLine(CCommand* command, CPlayerUnitList& units)
{
    CFormationScope scope;
    if (GetFormationCentre(units, true) == 0)
        return 0;
    CFormationWork& work = Work();
    const int32_t n = work.Count();
    const int32_t targetX = command->m_pos1.x;
    const int32_t targetY = command->m_pos1.y;
    // The approach must be longer than half the number of units, and at least 3 cells: 4 units
    // need more than 3, 12 units more than 6.
    const bool alongX = TurnAcrossApproach(work.box.WiderThanHigh(), targetX, targetY, std::max(n / 2, 3));
    for (int32_t i = 0; i < n; ++i)
    {
        work.values[i] = OctagonalDistance(work.reference[i].x - work.centreX, work.reference[i].y - work.centreY);
        work.taken[i] = 0;
    }
    const int32_t allAccept = FormationAllAccept();
    const int32_t t = alongX ? targetX : targetY;
    int32_t slot = t;
    for (int32_t placed = 0; placed < n; ++placed)
    {
        // The unit nearest the centre takes the middle; ties go to the smaller coordinate along the line.
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i)
        {
            if (work.taken[i] != 0)
                continue;
            if (best < 0 || work.values[i] < work.values[best])
                best = i;
            else if (work.values[i] == work.values[best])
            {
                const int32_t along = alongX ? work.reference[i].x : work.reference[i].y;
                const int32_t bestAlong = alongX ? work.reference[best].x : work.reference[best].y;
                if (along < bestAlong)
                    best = i;
            }
        }
        work.taken[best] = 1;
        SendToFormationCell(command, work.units[best], alongX ? slot : targetX, alongX ? targetY : slot,
                            command->m_pos1.z, 0, allAccept, 0);
        // Alternates about the middle, first to the smaller side. For a middle of 10 the slots run
        // 10, 9, 11, 8, 12.
        slot = slot < t ? 2 * t - slot : 2 * t - slot - 1;
    }
    return 1;
}

// Sorts the units from small to large, chooses a row length and an orientation, runs through the
// rows once without sending anything to adjust that length, and then issues the cells. The trial
// run and the final loop both start a new row where small units end, so a change to that rule has
// to be made in both.
int32_t CPlayer::MoveInSquare(CCommand* command, CPlayerUnitList& units)
{
    CFormationScope scope;
    if (GetFormationCentre(units, true) == 0)
        return 0;
    CFormationWork& work = Work();
    const int32_t n = work.Count();
    const int32_t targetX = command->m_pos1.x;
    const int32_t targetY = command->m_pos1.y;

    // Size values: the type's size class, far larger for movement kind 3; 255 for what does not move.
    for (int32_t i = 0; i < n; ++i)
    {
        CGeneric* unit = work.units[i];
        work.types[i] = unit->GetTypeId();
        work.taken[i] = 0;
        if (IsA(unit->GetClassId(), ClassIds::Moveable))
        {
            const CParRecord* record = unit->GetTypeRecord();
            int32_t value = record != nullptr ? record->GetInt(UnitTypeFields::UnitClass) : 0;
            // Lifts these units behind the rest: class 1 becomes 256, which sorts even after the
            // 255 of what does not move.
            if (static_cast<CMoveable*>(unit)->GetMovementKind() == 3)
                value *= 256;
            work.values[i] = value;
        }
        else
            work.values[i] = 255;
    }
    // Small before large, then by type; the first in list order on a tie.
    for (int32_t k = 0; k < n; ++k)
    {
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i)
        {
            if (work.taken[i] != 0)
                continue;
            if (best < 0 || work.values[i] < work.values[best] ||
                (work.values[i] == work.values[best] &&
                 static_cast<uint32_t>(work.types[i]) < static_cast<uint32_t>(work.types[best])))
                best = i;
        }
        work.taken[best] = 1;
        work.order[k] = best;
    }
    // Takes a place in the sorted order and needs the order filled. The place must be below n.
    auto small = [&work](int32_t k) { return IsSmallUnit(work.order[k]); };

    // Apart from 4 and 9 units, which form true squares, the length is the rounded root of twice
    // the count, making a block about twice as wide as deep. 8 units give 4, 6 units give 3 (from
    // 3.46) and 12 units give 5 (from 4.90).
    int32_t length = 0;
    if (n == 4)
        length = 2;
    else if (n == 9)
        length = 3;
    else
    {
        const float root = std::sqrt(static_cast<float>(2 * n));
        length = static_cast<int32_t>(root);
        if (root - static_cast<float>(length) >= 0.5f)
            ++length;
    }

    // Orientation from the box over the first units in list order, turned across the approach.
    CFormationBox firstBox;
    // Half of the units, at least two, but not more than there are: 10 units use five, and a lone
    // survivor uses one.
    const int32_t firstCount = std::min(std::max(n / 2, 2), n);
    for (int32_t i = 0; i < firstCount; ++i)
        firstBox.Add(work.reference[i].x, work.reference[i].y);
    const bool alongX = TurnAcrossApproach(firstBox.WiderThanHigh(), targetX, targetY, std::max(n / 2, 3));

    // Row lengths: a short run of small units may lengthen a row rather than spill into a row of large ones, and a
    // short last row after a size break evens out with the longest.
    int32_t row = 0;
    int32_t inRow = 0;
    int32_t longest = 0;
    int32_t previousLongest = 0;
    int32_t longestRow = -1;
    int32_t longestSize = 2;
    // The length for the next row; newRow takes it over, so changing it does not disturb the row
    // being filled.
    int32_t pending = length;
    bool extended = false;
    bool sizeBreak = false;
    auto newRow = [&](int32_t k) {
        // Runs before the row number advances, so the record names the row just closed. An equal
        // length does not replace it, and the former record is kept for the evening out below.
        if (inRow > longest)
        {
            previousLongest = longest;
            longest = inRow;
            longestRow = row;
            longestSize = work.values[work.order[k]];
        }
        ++row;
        length = pending;
        inRow = 0;
    };
    for (int32_t k = 0; k < n; ++k)
    {
        ++inRow;
        // The last small unit closes its row however short it is, so large units start on a fresh
        // one.
        if (k < n - 1 && small(k) && !small(k + 1))
        {
            sizeBreak = true;
            newRow(k);
        }
        else if (inRow == length)
        {
            if (small(k))
            {
                int32_t run = 0;
                while (k + 1 + run < n && small(k + 1 + run))
                    ++run;
                // Applies when the few small units left would sit alone in a row ahead of the
                // large ones. In a full row of 5 with 2 left, row 0 gives 2 / 1 + 5 = 7 and row 1
                // gives 2 / 2 + 5 = 6, which spreads them over the rows so far.
                if (k + 1 + run < n && run <= length / 2 && run < 4)
                {
                    extended = true;
                    pending = run / (row + 1) + length;
                    // The row is left open; it closes at the size break, where the new length
                    // takes effect.
                    continue;
                }
            }
            newRow(k);
        }
        else if (inRow > length && !extended)
            newRow(k);
    }
    // Only when the longest row directly precedes the short last one, is not the first row and
    // ended in a larger unit. A 5 followed by a 2 gives (5 + 1 + 2) / 2 = 4, so the two become 4
    // and 3. The former longest row sets a lower bound, so it still fits.
    if (inRow > 0 && sizeBreak && longestSize > 2 && longestRow == row - 1 && longestRow > 0 && inRow < longest)
        length = std::max(std::max(previousLongest, (longest + 1 + inRow) / 2), 1);

    // Rows from the target back towards where the group comes from.
    const int32_t rowStep = alongX ? (targetY < work.approachY ? 1 : -1) : (targetX < work.approachX ? 1 : -1);
    // Centres the row on the target: at 20, a length of 5 covers 18 to 22 and a length of 4 covers
    // 18 to 21.
    const int32_t start = (alongX ? targetX : targetY) - length / 2;
    int32_t along = start;
    int32_t across = alongX ? targetY : targetX;
    const int32_t allAccept = FormationAllAccept();
    for (int32_t k = 0; k < n; ++k)
    {
        SendToFormationCell(command, work.units[work.order[k]], alongX ? along : across, alongX ? across : along,
                            command->m_pos1.z, 0, allAccept, 0);
        ++along;
        // Leaves before the test below would read the order one place past its last unit.
        if (k == n - 1)
            break;
        if ((small(k) && !small(k + 1)) || along - start >= length)
        {
            along = start;
            across += rowStep;
        }
    }
    return 1;
}

// Turns the points the units are headed for by a quarter about the central unit, whose own point
// stays put. With the centre at (20, 20), a point at (23, 20) goes to (20, 23) for a nonzero sense
// and to (20, 17) for 0.
int32_t CPlayer::RotateFormation(CCommand* command, CPlayerUnitList& units, int32_t sense)
{
    CFormationScope scope;
    if (GetFormationCentre(units, false) == 0)
        return 0;
    // Stragglers are first drawn to the centre, so they end up there and are not swung round in a
    // wide arc.
    if (command->m_dwParam == 1)
        AdjustKeepFormation();
    CFormationWork& work = Work();
    const int32_t cx = work.centreX;
    const int32_t cy = work.centreY;
    const int32_t allAccept = FormationAllAccept();
    for (int32_t i = 0; i < work.Count(); ++i)
    {
        const CFormationPoint& p = work.reference[i];
        const int32_t x = sense != 0 ? cx + cy - p.y : cx - cy + p.y;
        const int32_t y = sense != 0 ? cy - cx + p.x : cy + cx - p.x;
        // Each unit keeps the level of its own point rather than the command's, and this is the
        // one layout that sets the last argument, replaceMove.
        SendToFormationCell(command, work.units[i], x, y, p.level, 0, allAccept, 1);
    }
    return 1;
}
