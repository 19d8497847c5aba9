#pragma once

#include <cstdint>

// Libraries the program uses when they are there. The JPEG codec is loaded at start-up (see platform/JpegLibrary.h;
// TARNHELVE_DISABLE_JPEG=1 makes it count as missing); every JPEG reader and writer asks IsJpegLibraryLoaded first
// and answers 0 without it. The date conversion of the lobby (CSystemTime.h) and the sockets are part of the
// program and always present.

// Loads the JPEG codec (null: its usual name); 1 when it and all its entry points are there.
int BindJpegLibrary(const char* name = nullptr);
int IsJpegLibraryLoaded();
void FreeJpegLibrary();

// Always 1: the date conversion is the program's own.
int BindOleAutomation(const char* name = nullptr);
// Always 1: the socket calls come with the system.
int BindWinSock(const char* name = nullptr);
