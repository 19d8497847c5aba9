#pragma once

#include <cstdint>

class CMapObject;

// Network numbers: in a network game every map object that registers gets the next number of one counter, so peers
// that make the same objects in the same order give them the same numbers, and a table finds the object of a number.
// Outside a network game nothing is numbered or entered.

// The bucket count the game's start-up gives the table.
inline constexpr uint32_t NetNumTableBuckets = 503;

// Gives the object its number when it has none ("NetNum" line) and enters it in the table under it, holding one
// reference ("RegisterNet" line). 0, and nothing done, outside a network game or for an object that is no network
// object.
int32_t RegisterNet(CMapObject* object);
// Takes the object's entry out of the table (when there is one) and writes the "UnregisterNet" line; the object keeps
// its number. Emptying the table frees its bucket array.
void RemoveNetNumEntry(CMapObject* object);
// The object entered under a number, without a reference; null when none is.
CMapObject* FindObjectByNetNum(int32_t number);
void ResetNetNumCounter();
// Releases every object the table holds and frees its buckets and nodes; the bucket count stays.
void ClearNetNumTable();
// The next number to hand out (saved and loaded with every map object).
int32_t GetNetNumCounter();
void SetNetNumCounter(int32_t value);
// Sets the bucket count (17 until the game's start-up sets it) and makes the bucket array.
void InitNetNumTable(uint32_t buckets);
int32_t GetNetNumCount();
uint32_t GetNetNumBucketCount();
bool NetNumTableHasBuckets();
