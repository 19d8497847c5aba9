/*
 * Turns the line between two cell centres into a list of cells, walking it in fixed point with 256
 * units to a cell. TraceCellLine advances by about half a cell at a time and writes through Put
 * whenever the walk enters a new cell; the mode decides how corners and side neighbours are added.
 * Near serves a last check that may drop the final cell of a two-wide line.
 */
#include "objects/CellLineTrace.h"

#include <cstdlib>

namespace
{

void Put(CShort3Array& out, int32_t x, int32_t y)
{
    out.Add(CShort3(static_cast<int16_t>(x), static_cast<int16_t>(y), 0));
}

bool Near(const CShort3& a, const CShort3& b)
{
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

} // namespace

int32_t TraceCellLine(const CShort3& start, const CShort3& end, int32_t mode, CShort3Array& out)
{
    out.SetSize(0, -1, 0);
    const int32_t sx = start.x * 256 + 128;
    const int32_t sy = start.y * 256 + 128;
    const int32_t dx = (end.x * 256 + 128) - sx;
    const int32_t dy = (end.y * 256 + 128) - sy;
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    // Approximate length, the longer side plus half the shorter, so no step exceeds 128 units and
    // the walk cannot jump over a cell. From (0,0) to (3,1), d = 768 + 128 = 896, the step is
    // (109, 36) and there are 7 steps.
    const int32_t d = ax > ay ? ax + ay / 2 : ay + ax / 2;
    const int32_t stepX = d != 0 ? dx * 128 / d : 0;
    const int32_t stepY = d != 0 ? dy * 128 / d : 0;
    int32_t steps = (d + 127) / 128;
    const bool xDominant = std::abs(stepX) > std::abs(stepY);
    const int32_t dominantSign = (xDominant ? stepX : stepY) > 0 ? 1 : -1;

    // Positions wrap at 16 bits like the map's own coordinates.
    uint16_t posX = static_cast<uint16_t>(sx);
    uint16_t posY = static_cast<uint16_t>(sy);
    int32_t curX = start.x;
    int32_t curY = start.y;
    bool output = false;
    for (;;)
    {
        bool last = false;
        if (steps == 0)
        {
            if (curX == end.x && curY == end.y && output)
                break;
            // The position after the last step is still unread, and the end is not reached yet or
            // start equals end: one more pass, then stop.
            last = true;
        }
        else
        {
            --steps;
        }
        const int32_t qx = posX >> 8;
        const int32_t qy = posY >> 8;
        if (qx != curX || qy != curY || !output)
        {
            const bool diagonal = qx != curX && qy != curY;
            if (mode == 1)
            {
                if (diagonal)
                {
                    if (xDominant)
                        Put(out, curX + dominantSign, curY);
                    else
                        Put(out, curX, curY + dominantSign);
                }
                Put(out, qx, qy);
            }
            else
            {
                const int32_t n = out.GetSize();
                // A move along the minor axis can enter the side cell written last, which must not
                // be listed twice.
                if (n == 0 || out[n - 1].x != qx || out[n - 1].y != qy)
                    Put(out, qx, qy);
                if (diagonal)
                {
                    if (xDominant)
                        Put(out, curX + dominantSign, curY);
                    else
                        Put(out, curX, curY + dominantSign);
                }
                if (xDominant)
                    Put(out, qx, qy + (stepY > 0 ? 1 : -1));
                else
                    Put(out, qx + (stepX > 0 ? 1 : -1), qy);
            }
            curX = qx;
            curY = qy;
            output = true;
        }
        posX = static_cast<uint16_t>(posX + stepX);
        posY = static_cast<uint16_t>(posY + stepY);
        if (last)
            break;
    }

    const int32_t n = out.GetSize();
    // Happens when the line ends on a diagonal step: (0,0) to (1,1) yields (0,0), (1,0), (1,1),
    // (0,1), (2,1), and (2,1) is two columns from (0,1), so it goes.
    if (mode != 1 && n >= 3 && !(Near(out[n - 1], out[n - 2]) && Near(out[n - 1], out[n - 3])))
        out.RemoveAt(n - 1);
    return out.GetSize();
}
