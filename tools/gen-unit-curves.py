#!/usr/bin/env python3
"""Writes the table of the ten unit walking curves (47 points each) as C++ constants.

The table lives as constants in objects/units/UnitCurves.cpp so that every peer walks the same curves; this script
only documents how it was made. Run it and paste its output over the table when a curve changes.

A point is (dx, dy, facing): the offset from the cell centre in 1/256 cell and the 8-bit facing (0 toward -y, 64
toward +x). Curves 0 to 3 lead from an edge middle or corner through the cell to another edge middle or corner,
4 to 7 from next to the centre out to an edge or corner, 8 and 9 are the straight and diagonal lines from the centre.
The curved ones are cubic Bezier curves whose inner control points lie along the end facings; the facing of an inner
point follows the curve's tangent, the two end points keep the facings given for them.
"""
import math

POINTS = 47


def tangent_facing(dx, dy):
    return round(math.atan2(dx, -dy) * 256 / (2 * math.pi)) % 256


def unit(facing):
    a = facing * 2 * math.pi / 256
    return math.sin(a), -math.cos(a)


def bezier(start, start_facing, end, end_facing, reach_in, reach_out):
    sx, sy = unit(start_facing)
    ex, ey = unit(end_facing)
    p0 = start
    p1 = (start[0] + reach_in * sx, start[1] + reach_in * sy)
    p2 = (end[0] - reach_out * ex, end[1] - reach_out * ey)
    p3 = end
    out = []
    for i in range(POINTS):
        t = i / (POINTS - 1)
        u = 1 - t
        x = u**3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t**3 * p3[0]
        y = u**3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t**3 * p3[1]
        dx = 3 * u * u * (p1[0] - p0[0]) + 6 * u * t * (p2[0] - p1[0]) + 3 * t * t * (p3[0] - p2[0])
        dy = 3 * u * u * (p1[1] - p0[1]) + 6 * u * t * (p2[1] - p1[1]) + 3 * t * t * (p3[1] - p2[1])
        out.append([round(x), round(y), tangent_facing(dx, dy)])
    out[0] = [start[0], start[1], start_facing]
    out[-1] = [end[0], end[1], end_facing]
    return out


def line(start, end, facing):
    out = []
    for i in range(POINTS):
        t = i / (POINTS - 1)
        out.append([round(start[0] + (end[0] - start[0]) * t), round(start[1] + (end[1] - start[1]) * t), facing])
    return out


CURVES = [
    bezier((0, -125), 125, (126, -126), 33, 80, 80),
    bezier((-124, -124), 94, (124, -124), 34, 80, 80),
    bezier((0, -122), 128, (123, 123), 96, 80, 80),
    bezier((0, -124), 128, (124, 0), 64, 70, 70),
    line((0, -2), (0, -124), 0),
    line((2, -2), (124, -124), 32),
    bezier((0, -2), 0, (124, 0), 64, 60, 60),
    bezier((0, -2), 0, (124, -124), 32, 50, 60),
    line((0, -1), (0, -125), 0),
    line((1, -1), (124, -124), 32),
]


def main():
    print("const CurvePoint Curves[CurveCount][CurvePointCount] = {")
    for number, curve in enumerate(CURVES):
        print("    // Curve %d." % number)
        print("    {")
        for k in range(0, POINTS, 6):
            row = ", ".join("{%d, %d, %d}" % tuple(p) for p in curve[k:k + 6])
            print("        " + row + ",")
        print("    },")
    print("};")


if __name__ == "__main__":
    main()
