#pragma once

class CNativeTable;

// The player natives that grant, disable and enable research updates.
void BindResearchUpdateNatives(CNativeTable& table);
