#pragma once

class CNativeTable;

// Binds the build worker's sixteen operations to the natives of its script class.
void BindBuildWorkerNatives(CNativeTable& table);
