#pragma once

// Sine and cosine computed the same on every processor: range reduction and a fixed polynomial in plain IEEE
// double arithmetic (the C library's results may differ between processors and library versions).
double DeterministicSin(double x);
double DeterministicCos(double x);
