#pragma once

#include <string>

class CSWDFileSystem;

// Mounts what a tool's DATAPATH argument names: a list of root|pattern items separated by ';' (as the DataPath
// setting), a folder (everything below it) or a single file. False, said on standard error, when a single file
// is refused (the file system's trace line says why).
bool MountDataPath(CSWDFileSystem& fileSystem, const std::string& dataPath);
