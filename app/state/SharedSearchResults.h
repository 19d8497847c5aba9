#pragma once

// The results that searches of unit scripts, builders and harvesters leave for their getters (the result registers,
// the found-object list, the work and harvest cells) belong to the whole process and are not saved with a game: they
// all go back to empty when a game starts or a saved game loads, so every process continues a game alike.
void ClearSharedSearchResults();
