#pragma once

// Gives each process-wide name table its fixed bucket count before anything is entered into it.
void InitNameTables();
