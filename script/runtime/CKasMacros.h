#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The macros of the module assembler's text form, expanded into plain lines before the lines are assembled:
//
//   var NAME [int|ref|player]     a variable in the data area: word 2 for the first, then one word each; "datasize"
//                                 follows from them unless the text sets it. [NAME] stands for the variable where ebx
//                                 holds the data area (inside a proc)
//   proc NAME, N                  a function of N arguments besides the data area (stdcall): ebx is the data area,
//   return [VALUE]                argN the N-th argument; return leaves with VALUE (or what eax holds) in eax,
//   endp                          endp closes the function and answers 0 when its end is reached
//   invoke NATIVE, a, b, ...      calls the native (a number or Class.Name(parameters)) with the arguments pushed
//                                 last first: [NAME], argN, @label, numbers, registers, self (the engine object)
//   serialize                     command 1: SerializeInt, SerializeRef or SerializePlayerRef of every variable by its
//                                 kind, in the order of the var lines
struct CKasExpansion
{
    std::vector<std::string> lines;
    // The source line (from 1) each expanded line comes from.
    std::vector<int32_t> origins;
};

// Expands the macros of the lines; false with the source line and the reason of the first error.
bool ExpandKasMacros(const std::vector<std::string>& source, CKasExpansion& out, int32_t& errorLine,
                     std::string& error);
