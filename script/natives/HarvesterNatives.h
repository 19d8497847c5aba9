#pragma once

class CNativeTable;

// Binds the harvester's nineteen operations to the natives of its script class.
void BindHarvesterNatives(CNativeTable& table);
