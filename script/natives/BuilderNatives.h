#pragma once

class CNativeTable;

// Binds the builder's 25 queries and orders to the natives of its script class.
void BindBuilderNatives(CNativeTable& table);
