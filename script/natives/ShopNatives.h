#pragma once

class CNativeTable;

// Binds the unit natives by which scripts equip objects by type name, keep role-playing characters (their saved
// character, inventory and skill questions) and run merchants (stock, price modifiers and price parameters).
void BindShopNatives(CNativeTable& table);
