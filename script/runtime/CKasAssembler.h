#pragma once

#include "core/CStr.h"

#include <string>

class CCompiledScriptBody;

// The text form of the module assembler (.kas), line by line; ";" starts a comment, "name:" places a label.
//
//   datasize 16                      bytes of every instance's data area
//   data                             the data block follows
//   msg:  str "text"                 narrow text with its zero byte (escapes \n \t \r \0 \\ \" \xHH)
//   wide: wstr "text"                UTF-16 text with its zero unit (the source is UTF-8)
//   tab:  dd 1, -2, 0x30             32-bit words; db for bytes
//   o4:   options var=8 param=0 flags=0
//         option 1, "key1", "hint1"  K + 1 lines: the K options, then the command's own record
//   code                             instructions follow, in Intel syntax
//   s0:   mov eax, [esp+4]           registers, [base+index*scale+displacement], byte/word/dword/qword [ptr]
//         push @msg                  @label: the data block address of a label (relocated when loaded)
//         call native 25             a call of native 25, bound when loaded; by name where the script classes are
//         call native ScriptPlayer.AddMoney(int)    registered, [n] picks the n-th of one signature
//         jne short s0               jumps, calls and loops to code labels ("short": 8-bit displacement)
//         ret 4
//   state 0 s0                       the table entries: number and code label
//   command 4 c4 options=o4
//   event 2 e2
//
// The macros var, proc/return/endp, invoke and serialize are expanded first (see CKasMacros.h); errors name the line
// of the source.
class CKasAssembler
{
public:
    // Assembles the text into a body; false with the reason, "name:line: message", in *problem.
    bool Assemble(const std::string& text, const char* sourceName, CCompiledScriptBody& body, CStr* problem);
};
