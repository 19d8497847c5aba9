#pragma once

// Sine and cosine computed the same on every processor: range reduction and a fixed polynomial in plain IEEE
// double arithmetic (the C library's results may differ between processors and library versions).
double DeterministicSin(double x);
double DeterministicCos(double x);
// The arcsine in [-pi / 2, pi / 2] of x in [-1, 1] the same way; NaN outside (callers test the argument first).
double DeterministicAsin(double x);
