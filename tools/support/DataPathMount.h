#pragma once

#include <string>

class CSWDFileSystem;

// Mounts what a tool's DATAPATH argument names: a list of root|pattern items separated by ';' (as the DataPath
// setting), a folder (everything below it) or a single file.
void MountDataPath(CSWDFileSystem& fileSystem, const std::string& dataPath);
