// Every group and size of the emitter, decoded by the system's disassembler: mnemonics and operands must match,
// whatever bytes the emitter chose.
#include "script/runtime/CX86Emitter.h"
#include "script/runtime/X86Mnemonics.h"
#include "tests/script/runtime/X86Operands.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace x86;

namespace
{

using Op = CX86Operand;

// One row of the table: what to encode and the exact text it must decode to. The place of a row in
// kForms is also its index into the offsets that the test records, so no row may be dropped
// between encoding and comparing.
struct Form
{
    // The emitter's spelling, looked up with FindInstruction. It need not be the disassembler's:
    // "pushad" is expected back as "pusha", "iretd" as "iret" and "wait" as "fwait".
    const char* mnemonic;
    // In Intel order, destination first. The length of this list is the operand count handed to
    // Encode, so {} asks for the form without operands: "ret" with {} and "ret" with {I(12)} are
    // different requests under one name.
    std::vector<Op> operands;
    // The disassembler's text; "{N}" stands for the address N bytes after the instruction.
    const char* expected;
};

// clang-format off
const Form kForms[] = {
    // Group 1: one-byte instructions (the prefixes LOCK, REPNE and REP are checked byte by byte).
    {"daa", {}, "daa"}, {"das", {}, "das"}, {"aaa", {}, "aaa"}, {"aas", {}, "aas"},
    {"pushaw", {}, "pushaw"}, {"pushad", {}, "pusha"}, {"popaw", {}, "popaw"}, {"popad", {}, "popa"},
    {"outsb", {}, "outs dx,BYTE PTR ds:[esi]"}, {"outsw", {}, "outs dx,WORD PTR ds:[esi]"},
    {"outsd", {}, "outs dx,DWORD PTR ds:[esi]"}, {"nop", {}, "nop"}, {"cwde", {}, "cwde"}, {"cbw", {}, "cbw"},
    {"cdq", {}, "cdq"}, {"cwd", {}, "cwd"}, {"wait", {}, "fwait"}, {"pushfw", {}, "pushfw"},
    {"pushfd", {}, "pushf"}, {"popfw", {}, "popfw"}, {"popfd", {}, "popf"}, {"lahf", {}, "lahf"},
    {"movsb", {}, "movs BYTE PTR es:[edi],BYTE PTR ds:[esi]"},
    {"movsw", {}, "movs WORD PTR es:[edi],WORD PTR ds:[esi]"},
    {"movsd", {}, "movs DWORD PTR es:[edi],DWORD PTR ds:[esi]"},
    {"cmpsb", {}, "cmps BYTE PTR ds:[esi],BYTE PTR es:[edi]"},
    {"cmpsw", {}, "cmps WORD PTR ds:[esi],WORD PTR es:[edi]"},
    {"cmpsd", {}, "cmps DWORD PTR ds:[esi],DWORD PTR es:[edi]"},
    {"stosb", {}, "stos BYTE PTR es:[edi],al"}, {"stosw", {}, "stos WORD PTR es:[edi],ax"},
    {"stosd", {}, "stos DWORD PTR es:[edi],eax"}, {"lodsb", {}, "lods al,BYTE PTR ds:[esi]"},
    {"lodsw", {}, "lods ax,WORD PTR ds:[esi]"}, {"lodsd", {}, "lods eax,DWORD PTR ds:[esi]"},
    {"scasb", {}, "scas al,BYTE PTR es:[edi]"}, {"scasw", {}, "scas ax,WORD PTR es:[edi]"},
    {"scasd", {}, "scas eax,DWORD PTR es:[edi]"}, {"leavew", {}, "leavew"}, {"leave", {}, "leave"},
    {"into", {}, "into"}, {"iretw", {}, "iretw"}, {"iretd", {}, "iret"}, {"xlatb", {}, "xlat BYTE PTR ds:[ebx]"},
    {"hlt", {}, "hlt"}, {"cmc", {}, "cmc"}, {"clc", {}, "clc"}, {"stc", {}, "stc"}, {"cli", {}, "cli"},
    {"sti", {}, "sti"}, {"cld", {}, "cld"}, {"std", {}, "std"},
    // Group 2.
    {"aad", {}, "aad 0xa"}, {"aam", {}, "aam 0xa"}, {"clts", {}, "clts"}, {"invd", {}, "invd"},
    {"wbinvd", {}, "wbinvd"},
    {"emms", {}, "emms"},
    // Group 3: every form of one instruction, then each instruction once.
    {"sub", {R(AL), I(-3)}, "sub al,0xfd"},
    {"sub", {R(AX), I(300)}, "sub ax,0x12c"},
    {"sub", {R(EAX), I(100000)}, "sub eax,0x186a0"},
    {"sub", {M(1, EBX, 0, 1, 8), I(7)}, "sub BYTE PTR [ebx+0x8],0x7"},
    {"sub", {R(DX), I(-1)}, "sub dx,0xffff"},
    {"sub", {M(4, ESI, EDI, 2, -8), I(127)}, "sub DWORD PTR [esi+edi*2-0x8],0x7f"},
    {"sub", {M(2, EBP, 0, 1, 4), I(1000)}, "sub WORD PTR [ebp+0x4],0x3e8"},
    {"sub", {R(EDI), I(-129)}, "sub edi,0xffffff7f"},
    {"sub", {M(1, ECX), R(BH)}, "sub BYTE PTR [ecx],bh"},
    {"sub", {R(SI), R(DI)}, "sub si,di"},
    {"sub", {M(4, ESP, 0, 1, 12), R(EBP)}, "sub DWORD PTR [esp+0xc],ebp"},
    {"sub", {R(DL), M(1, EAX, EAX, 8)}, "sub dl,BYTE PTR [eax+eax*8]"},
    {"sub", {R(BP), M(2, EDX)}, "sub bp,WORD PTR [edx]"},
    {"sub", {R(ECX), A(4, 0x404000)}, "sub ecx,DWORD PTR ds:0x404000"},
    {"add", {R(EBX), I(2)}, "add ebx,0x2"}, {"or", {R(AL), I(1)}, "or al,0x1"},
    {"adc", {R(ECX), R(EDX)}, "adc ecx,edx"},
    {"sbb", {M(4, EAX), I(300)}, "sbb DWORD PTR [eax],0x12c"}, {"and", {R(EAX), I(0xFF)}, "and eax,0xff"},
    {"xor", {R(EAX), R(EAX)}, "xor eax,eax"},
    {"cmp", {M(1, EDI), I(0)}, "cmp BYTE PTR [edi],0x0"},
    // Group 4.
    {"arpl", {R(AX), R(CX)}, "data16 arpl ax,cx"},
    // Group 6.
    {"lar", {R(AX), R(BX)}, "lar ax,bx"}, {"lsl", {R(EAX), M(4, EBX)}, "lsl eax,WORD PTR [ebx]"},
    {"bsf", {R(CX), M(2, ESI)}, "bsf cx,WORD PTR [esi]"},
    {"bsf", {R(ECX), R(EDX)}, "bsf ecx,edx"}, {"bsr", {R(EAX), M(4, EBP, 0, 1, -4)}, "bsr eax,DWORD PTR [ebp-0x4]"},
    {"lea", {R(AX), M(2, EBX, ECX, 2, 6)}, "lea ax,[ebx+ecx*2+0x6]"},
    {"lea", {R(EAX), M(4, ESP, 0, 1, 4)}, "lea eax,[esp+0x4]"},
    // Group 7.
    {"bt", {R(AX), I(3)}, "bt ax,0x3"}, {"bts", {M(4, EBX), I(31)}, "bts DWORD PTR [ebx],0x1f"},
    {"btr", {R(SI), R(DX)}, "btr si,dx"},
    {"btc", {M(4, EAX), R(ECX)}, "btc DWORD PTR [eax],ecx"},
    // Group 8.
    {"cmpxchg", {R(BL), R(CL)}, "cmpxchg bl,cl"}, {"cmpxchg", {M(2, EDI), R(AX)}, "cmpxchg WORD PTR [edi],ax"},
    {"cmpxchg", {R(ESI), R(EDX)}, "cmpxchg esi,edx"},
    {"xadd", {M(1, EAX), R(AH)}, "xadd BYTE PTR [eax],ah"}, {"xadd", {R(CX), R(DX)}, "xadd cx,dx"},
    {"xadd", {M(4, ECX), R(EAX)}, "xadd DWORD PTR [ecx],eax"},
    // Group 9.
    {"inc", {R(BX)}, "inc bx"}, {"inc", {R(EDI)}, "inc edi"}, {"inc", {R(DH)}, "inc dh"},
    {"inc", {M(2, EAX)}, "inc WORD PTR [eax]"},
    {"inc", {M(4, EAX, 0, 1, 0x10)}, "inc DWORD PTR [eax+0x10]"}, {"dec", {R(SP)}, "dec sp"},
    {"dec", {R(EBP)}, "dec ebp"},
    {"dec", {M(1, ESI)}, "dec BYTE PTR [esi]"}, {"dec", {M(4, EDX)}, "dec DWORD PTR [edx]"},
    // Group 10.
    {"not", {R(AL)}, "not al"}, {"neg", {R(CX)}, "neg cx"}, {"neg", {M(4, EBX)}, "neg DWORD PTR [ebx]"},
    {"mul", {M(1, EDI)}, "mul BYTE PTR [edi]"},
    {"div", {R(ESI)}, "div esi"}, {"idiv", {M(2, EAX, EBX)}, "idiv WORD PTR [eax+ebx*1]"},
    // Groups 11 and 12.
    {"enter", {I(16), I(0)}, "enter 0x10,0x0"}, {"enter", {I(0x1000), I(2)}, "enter 0x1000,0x2"},
    {"bswap", {R(EDX)}, "bswap edx"},
    // Group 13.
    {"imul", {R(CL)}, "imul cl"}, {"imul", {M(2, EBX)}, "imul WORD PTR [ebx]"}, {"imul", {R(EDX)}, "imul edx"},
    {"imul", {R(AX), R(BX)}, "imul ax,bx"}, {"imul", {R(EAX), M(4, ECX)}, "imul eax,DWORD PTR [ecx]"},
    {"imul", {R(SI), I(-3)}, "imul si,si,0xfffd"},
    {"imul", {R(ESI), I(100)}, "imul esi,esi,0x64"}, {"imul", {R(DI), I(1000)}, "imul di,di,0x3e8"},
    {"imul", {R(EDI), I(100000)}, "imul edi,edi,0x186a0"},
    {"imul", {R(AX), M(2, EAX), I(9)}, "imul ax,WORD PTR [eax],0x9"},
    {"imul", {R(EAX), R(EBX), I(-9)}, "imul eax,ebx,0xfffffff7"},
    {"imul", {R(CX), R(DX), I(1000)}, "imul cx,dx,0x3e8"},
    {"imul", {R(ECX), M(4, EDX), I(0x12345)}, "imul ecx,DWORD PTR [edx],0x12345"},
    // Groups 14 and 15.
    {"in", {R(AL), I(0x60)}, "in al,0x60"}, {"in", {R(AX), I(0x60)}, "in ax,0x60"},
    {"in", {R(EAX), I(0x60)}, "in eax,0x60"},
    {"in", {R(AL), R(DX)}, "in al,dx"}, {"in", {R(AX), R(DX)}, "in ax,dx"}, {"in", {R(EAX), R(DX)}, "in eax,dx"},
    {"out", {I(0x70), R(AL)}, "out 0x70,al"}, {"out", {I(0x70), R(AX)}, "out 0x70,ax"},
    {"out", {I(0x70), R(EAX)}, "out 0x70,eax"},
    {"out", {R(DX), R(AL)}, "out dx,al"}, {"out", {R(DX), R(AX)}, "out dx,ax"}, {"out", {R(DX), R(EAX)}, "out dx,eax"},
    // Group 16.
    {"int", {I(3)}, "int3"}, {"int", {I(4)}, "int 0x4"}, {"int", {I(0x21)}, "int 0x21"},
    // Group 17: every condition, short, and a few long.
    {"jo", {I(1)}, "jo {1}"}, {"jno", {I(2)}, "jno {2}"}, {"jb", {I(3)}, "jb {3}"}, {"jae", {I(4)}, "jae {4}"},
    {"je", {I(5)}, "je {5}"}, {"jne", {I(6)}, "jne {6}"}, {"jbe", {I(7)}, "jbe {7}"}, {"ja", {I(8)}, "ja {8}"},
    {"js", {I(-1)}, "js {-1}"}, {"jns", {I(-2)}, "jns {-2}"}, {"jp", {I(-3)}, "jp {-3}"}, {"jnp", {I(-4)}, "jnp {-4}"},
    {"jl", {I(127)}, "jl {127}"}, {"jge", {I(-128)}, "jge {-128}"}, {"jle", {I(0)}, "jle {0}"},
    {"jg", {I(10)}, "jg {10}"},
    {"jo", {I(128)}, "jo {128}"}, {"jg", {I(-129)}, "jg {-129}"}, {"je", {Op::Imm32(4)}, "je {4}"},
    {"jne", {I(0x12345)}, "jne {74565}"},
    // Groups 18 to 21.
    {"jcxz", {I(4)}, "jcxz {4}"}, {"jecxz", {I(-4)}, "jecxz {-4}"},
    {"call", {I(0x10)}, "call {16}"}, {"call", {I(-5)}, "call {-5}"}, {"call", {R(EAX)}, "call eax"},
    {"call", {M(4, EBX, 0, 1, 8)}, "call DWORD PTR [ebx+0x8]"},
    {"jmp", {I(0x20)}, "jmp {32}"}, {"jmp", {I(-0x200)}, "jmp {-512}"}, {"jmp", {R(ECX)}, "jmp ecx"},
    {"jmp", {M(4, 0, 0, 1, 0x1000)}, "jmp DWORD PTR ds:0x1000"},
    {"loopne", {I(-2)}, "loopne {-2}"}, {"loope", {I(5)}, "loope {5}"}, {"loop", {I(-10)}, "loop {-10}"},
    // Group 22: every MOV form.
    {"mov", {R(AL), A(1, 0x1000)}, "mov al,ds:0x1000"}, {"mov", {R(AX), A(2, 0x1000)}, "mov ax,ds:0x1000"},
    {"mov", {R(EAX), A(4, 0x1000)}, "mov eax,ds:0x1000"},
    {"mov", {A(1, 0x2000), R(AL)}, "mov ds:0x2000,al"}, {"mov", {A(2, 0x2000), R(AX)}, "mov ds:0x2000,ax"},
    {"mov", {A(4, 0x2000), R(EAX)}, "mov ds:0x2000,eax"},
    {"mov", {R(CH), I(-1)}, "mov ch,0xff"}, {"mov", {R(DX), I(0x1234)}, "mov dx,0x1234"},
    {"mov", {R(EBX), I(-100000)}, "mov ebx,0xfffe7960"},
    {"mov", {M(1, EAX), I(9)}, "mov BYTE PTR [eax],0x9"},
    {"mov", {M(2, EAX, ECX, 4), I(-9)}, "mov WORD PTR [eax+ecx*4],0xfff7"},
    {"mov", {M(4, EBP, 0, 1, -8), I(100)}, "mov DWORD PTR [ebp-0x8],0x64"},
    {"mov", {M(1, ESI), R(DL)}, "mov BYTE PTR [esi],dl"},
    {"mov", {M(2, EDI, 0, 1, 2), R(CX)}, "mov WORD PTR [edi+0x2],cx"}, {"mov", {R(ESI), R(EDI)}, "mov esi,edi"},
    {"mov", {R(BL), M(1, ECX)}, "mov bl,BYTE PTR [ecx]"}, {"mov", {R(SP), M(2, EDX)}, "mov sp,WORD PTR [edx]"},
    {"mov", {R(EDX), M(4, EAX, EDX, 8, 0x40)}, "mov edx,DWORD PTR [eax+edx*8+0x40]"},
    {"mov", {R(EAX), Op::Mem32(4, EAX, 0, 1, 1)}, "mov eax,DWORD PTR [eax+0x1]"},
    // Group 23.
    {"movzx", {R(AX), M(1, EBX)}, "movzx ax,BYTE PTR [ebx]"}, {"movzx", {R(EAX), R(CL)}, "movzx eax,cl"},
    {"movzx", {R(EDX), M(2, ESI)}, "movzx edx,WORD PTR [esi]"},
    {"movsx", {R(CX), R(DH)}, "movsx cx,dh"}, {"movsx", {R(EBX), M(1, EAX)}, "movsx ebx,BYTE PTR [eax]"},
    {"movsx", {R(EDI), R(SI)}, "movsx edi,si"},
    // Groups 24 and 25.
    {"pop", {A(2, 0x3000)}, "pop WORD PTR ds:0x3000"}, {"pop", {A(4, 0x3000)}, "pop DWORD PTR ds:0x3000"},
    {"pop", {R(CX)}, "pop cx"}, {"pop", {R(EBP)}, "pop ebp"},
    {"push", {A(2, 0x3000)}, "push WORD PTR ds:0x3000"}, {"push", {A(4, 0x3000)}, "push DWORD PTR ds:0x3000"},
    {"push", {R(SI)}, "push si"}, {"push", {R(EDI)}, "push edi"},
    {"push", {I(-1)}, "push 0xffffffff"}, {"push", {Op::Imm(0x1234, 2)}, "pushw 0x1234"},
    {"push", {I(0x12345678)}, "push 0x12345678"},
    // Group 26.
    {"rol", {R(AL), I(1)}, "rol al,1"}, {"ror", {R(AX), I(1)}, "ror ax,1"},
    {"rcl", {M(4, EBX), I(1)}, "rcl DWORD PTR [ebx],1"},
    {"rcr", {M(1, EBX), R(CL)}, "rcr BYTE PTR [ebx],cl"}, {"shl", {R(DX), R(CL)}, "shl dx,cl"},
    {"shr", {R(ESI), R(CL)}, "shr esi,cl"},
    {"sar", {R(BH), I(3)}, "sar bh,0x3"}, {"shl", {M(2, EAX), I(4)}, "shl WORD PTR [eax],0x4"},
    {"sar", {R(EDX), I(31)}, "sar edx,0x1f"},
    // Group 27.
    {"ret", {}, "ret"}, {"retf", {}, "retf"}, {"ret", {I(12)}, "ret 0xc"}, {"retf", {I(4)}, "retf 0x4"},
    {"retf", {I(0)}, "retf"},
    // Group 28.
    {"seto", {R(AL)}, "seto al"}, {"setae", {R(BL)}, "setae bl"}, {"setle", {R(AH)}, "setle ah"},
    {"setg", {R(BH)}, "setg bh"},
    // Group 29.
    {"shld", {R(AX), R(BX), I(4)}, "shld ax,bx,0x4"},
    {"shld", {M(4, ECX), R(EDX), I(8)}, "shld DWORD PTR [ecx],edx,0x8"},
    {"shld", {M(2, EDI), R(SI), R(CL)}, "shld WORD PTR [edi],si,cl"},
    {"shld", {R(EAX), R(EBX), R(CL)}, "shld eax,ebx,cl"},
    {"shrd", {R(AX), R(BX), I(4)}, "shrd ax,bx,0x4"},
    {"shrd", {M(4, ECX), R(EDX), I(8)}, "shrd DWORD PTR [ecx],edx,0x8"},
    {"shrd", {M(2, EDI), R(SI), R(CL)}, "shrd WORD PTR [edi],si,cl"},
    {"shrd", {R(EAX), R(EBX), R(CL)}, "shrd eax,ebx,cl"},
    // Group 30.
    {"test", {R(AL), I(1)}, "test al,0x1"}, {"test", {R(AX), I(0x100)}, "test ax,0x100"},
    {"test", {R(EAX), I(0x10000)}, "test eax,0x10000"},
    {"test", {M(1, EBX), I(2)}, "test BYTE PTR [ebx],0x2"}, {"test", {R(CX), I(-2)}, "test cx,0xfffe"},
    {"test", {M(4, EBX), I(4)}, "test DWORD PTR [ebx],0x4"},
    {"test", {M(1, ESI), R(CL)}, "test BYTE PTR [esi],cl"}, {"test", {R(DX), R(BX)}, "test dx,bx"},
    {"test", {M(4, ESP), R(EAX)}, "test DWORD PTR [esp],eax"},
    {"test", {R(CL), M(1, ESI)}, "test BYTE PTR [esi],cl"}, {"test", {R(BX), M(2, EAX)}, "test WORD PTR [eax],bx"},
    {"test", {R(EDI), M(4, EDI)}, "test DWORD PTR [edi],edi"},
    // Group 31.
    {"xchg", {R(AX), R(CX)}, "xchg cx,ax"}, {"xchg", {R(EAX), R(EDX)}, "xchg edx,eax"},
    {"xchg", {R(BX), R(AX)}, "xchg bx,ax"},
    {"xchg", {R(ESI), R(EAX)}, "xchg esi,eax"}, {"xchg", {M(1, EAX), R(CL)}, "xchg BYTE PTR [eax],cl"},
    {"xchg", {R(DX), R(BX)}, "xchg dx,bx"},
    {"xchg", {M(4, EBX), R(ECX)}, "xchg DWORD PTR [ebx],ecx"}, {"xchg", {R(CH), M(1, EDI)}, "xchg BYTE PTR [edi],ch"},
    {"xchg", {R(SI), M(2, EAX)}, "xchg WORD PTR [eax],si"},
    {"xchg", {R(EBP), M(4, EDX)}, "xchg DWORD PTR [edx],ebp"},
    // Group 33.
    {"cmovo", {R(AX), R(BX)}, "cmovo ax,bx"}, {"cmovne", {R(EAX), M(4, EBX)}, "cmovne eax,DWORD PTR [ebx]"},
    {"cmovl", {R(ECX), R(EDX)}, "cmovl ecx,edx"},
    {"cmovg", {R(SI), M(2, EDI)}, "cmovg si,WORD PTR [edi]"},
    // Groups 34 to 38: MMX.
    {"punpcklbw", {R(MM0), R(MM1)}, "punpcklbw mm0,mm1"},
    {"punpcklwd", {R(MM2), M(4, EAX)}, "punpcklwd mm2,DWORD PTR [eax]"},
    {"punpckldq", {R(MM7), R(MM6)}, "punpckldq mm7,mm6"},
    {"packsswb", {R(MM0), R(MM1)}, "packsswb mm0,mm1"}, {"pcmpgtb", {R(MM1), M(4, EBX)}, "pcmpgtb mm1,QWORD PTR [ebx]"},
    {"pcmpgtw", {R(MM2), R(MM3)}, "pcmpgtw mm2,mm3"},
    {"pcmpgtd", {R(MM3), R(MM4)}, "pcmpgtd mm3,mm4"}, {"packuswb", {R(MM4), R(MM5)}, "packuswb mm4,mm5"},
    {"punpckhbw", {R(MM5), R(MM6)}, "punpckhbw mm5,mm6"},
    {"punpckhwd", {R(MM6), R(MM7)}, "punpckhwd mm6,mm7"}, {"punpckhdq", {R(MM7), R(MM0)}, "punpckhdq mm7,mm0"},
    {"packssdw", {R(MM0), R(MM2)}, "packssdw mm0,mm2"},
    {"pcmpeqb", {R(MM1), R(MM3)}, "pcmpeqb mm1,mm3"}, {"pcmpeqw", {R(MM2), R(MM4)}, "pcmpeqw mm2,mm4"},
    {"pcmpeqd", {R(MM3), R(MM5)}, "pcmpeqd mm3,mm5"},
    {"pmullw", {R(MM4), R(MM6)}, "pmullw mm4,mm6"}, {"psubusb", {R(MM5), R(MM7)}, "psubusb mm5,mm7"},
    {"psubusw", {R(MM6), R(MM0)}, "psubusw mm6,mm0"},
    {"pand", {R(MM7), R(MM1)}, "pand mm7,mm1"}, {"paddusb", {R(MM0), R(MM3)}, "paddusb mm0,mm3"},
    {"paddusw", {R(MM1), R(MM4)}, "paddusw mm1,mm4"},
    {"pandn", {R(MM2), R(MM5)}, "pandn mm2,mm5"}, {"pmulhw", {R(MM3), R(MM6)}, "pmulhw mm3,mm6"},
    {"psubsb", {R(MM4), R(MM7)}, "psubsb mm4,mm7"},
    {"psubsw", {R(MM5), R(MM0)}, "psubsw mm5,mm0"}, {"por", {R(MM6), R(MM1)}, "por mm6,mm1"},
    {"paddsb", {R(MM7), R(MM2)}, "paddsb mm7,mm2"},
    {"paddsw", {R(MM0), R(MM4)}, "paddsw mm0,mm4"}, {"pxor", {R(MM1), R(MM5)}, "pxor mm1,mm5"},
    {"pmaddwd", {R(MM2), R(MM6)}, "pmaddwd mm2,mm6"},
    {"psubb", {R(MM3), R(MM7)}, "psubb mm3,mm7"}, {"psubw", {R(MM4), R(MM0)}, "psubw mm4,mm0"},
    {"psubd", {R(MM5), R(MM1)}, "psubd mm5,mm1"},
    {"paddb", {R(MM6), R(MM2)}, "paddb mm6,mm2"}, {"paddw", {R(MM7), R(MM3)}, "paddw mm7,mm3"},
    {"paddd", {R(MM0), M(4, ESI, 0, 1, 8)}, "paddd mm0,QWORD PTR [esi+0x8]"},
    {"movq", {R(MM0), R(MM1)}, "movq mm0,mm1"}, {"movq", {R(MM2), M(4, EAX)}, "movq mm2,QWORD PTR [eax]"},
    {"movq", {M(4, EBX), R(MM3)}, "movq QWORD PTR [ebx],mm3"},
    {"movd", {R(MM0), R(EAX)}, "movd mm0,eax"}, {"movd", {R(MM1), M(4, EBX)}, "movd mm1,DWORD PTR [ebx]"},
    {"movd", {R(ECX), R(MM2)}, "movd ecx,mm2"},
    {"movd", {M(4, EDX), R(MM3)}, "movd DWORD PTR [edx],mm3"},
    {"psrlw", {R(MM0), R(MM1)}, "psrlw mm0,mm1"}, {"psrld", {R(MM1), M(4, EAX)}, "psrld mm1,QWORD PTR [eax]"},
    {"psrlq", {R(MM2), R(MM3)}, "psrlq mm2,mm3"},
    {"psraw", {R(MM3), R(MM4)}, "psraw mm3,mm4"}, {"psrad", {R(MM4), R(MM5)}, "psrad mm4,mm5"},
    {"psllw", {R(MM5), R(MM6)}, "psllw mm5,mm6"},
    {"pslld", {R(MM6), R(MM7)}, "pslld mm6,mm7"}, {"psllq", {R(MM7), R(MM0)}, "psllq mm7,mm0"},
    {"psrlw", {R(MM0), I(3)}, "psrlw mm0,0x3"}, {"psrad", {R(MM1), I(5)}, "psrad mm1,0x5"},
    {"psllq", {R(MM2), I(63)}, "psllq mm2,0x3f"},
};
// clang-format on

// The disassembler's text by offset, blanks squeezed.
std::map<int32_t, std::string> Disassemble(const std::string& path)
{
    // Filled in by RunCommand and not consulted here. If objdump prints no usable rows, the map
    // comes back empty and the caller stops at the first form it can't find.
    int status = 0;
    // The file is raw code without a header, so -b binary and -m i386 supply the format and the
    // processor, and -D decodes the data that such a file is taken for. -M intel gives the operand
    // order used in the table. The single quotes keep a path with blanks in one piece, so the path
    // itself must not contain a single quote.
    const std::string listing =
        testsupport::RunCommand("objdump -D -b binary -m i386 -M intel '" + path + "' 2>/dev/null", status);
    // Keyed by offset and not kept as a plain list, so that the caller can ask whether an
    // instruction starts at exactly the byte where the emitter began one.
    std::map<int32_t, std::string> texts;
    // A row has three columns parted by tabs: the offset in hexadecimal with a colon, the bytes,
    // and the text. Group 1 is the offset and group 2 the text. The title lines have no such tabs
    // and don't match; neither does a continuation row that holds only the remaining bytes of a
    // long instruction.
    const std::regex line(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(.*)$)");
    size_t start = 0;
    // Walks the listing line by line. An empty listing skips the loop, and the empty map is
    // returned.
    while (start < listing.size())
    {
        size_t end = listing.find('\n', start);
        // A last line without a newline runs to the end of the listing; start then becomes size +
        // 1, which ends the loop.
        if (end == std::string::npos)
            end = listing.size();
        std::smatch match;
        // The row needs a name of its own: match keeps iterators into this string, and both groups
        // are read further down, so it has to live as long as match does.
        const std::string row = listing.substr(start, end - start);
        // The whole row must fit the pattern, so titles and blank lines are passed over without
        // any special case.
        if (std::regex_match(row, match, line))
        {
            // objdump pads the mnemonic to a fixed width, and the padding is no part of what is
            // tested. "sub    al,0xfd" becomes "sub al,0xfd", the way the table writes it.
            std::string text = std::regex_replace(match[2].str(), std::regex(R"(\s+)"), " ");
            // A mnemonic without operands can be padded as well. After squeezing, one blank would
            // be left at the end, and "daa " would not equal "daa".
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            // The listing counts in hexadecimal without a prefix, hence the base: "1f" is stored
            // under 31. The key then compares directly with the emitter's own sizes.
            texts[static_cast<int32_t>(std::stoul(match[1].str(), nullptr, 16))] = text;
        }
        start = end + 1;
    }
    return texts;
}

// Replaces "{N}" by the hexadecimal address N bytes after the instruction.
std::string Expected(const char* text, int32_t next)
{
    // Text without a brace is returned as it stands, so the caller can pass every row through
    // here, relative or not.
    std::string expected = text;
    // Just the first placeholder is replaced. That is enough, since no row of the table has more
    // than one relative target.
    const size_t open = expected.find('{');
    if (open != std::string::npos)
    {
        // There is no check for a missing closing brace: a row that opens one must close it.
        const size_t close = expected.find('}', open);
        // N is decimal and may be negative, although the address printed from it is hexadecimal.
        // That is why the jump by 0x12345 is written "jne {74565}".
        const int32_t delta = std::stoi(expected.substr(open + 1, close - open - 1));
        // Ten characters at most, "0x" and eight digits, plus the terminating null.
        char address[16];
        // Relative jumps count from the end of the instruction, which is what next holds. The
        // unsigned type makes a target before offset 0 wrap to a 32-bit address and not print as a
        // negative number: next 3 with {-5} gives 0xfffffffe.
        std::snprintf(address, sizeof address, "0x%x", static_cast<uint32_t>(next + delta));
        // The length takes in both braces. With next at 0x100, "call {-5}" becomes "call 0xfb".
        expected.replace(open, close - open + 1, address);
    }
    return expected;
}

} // namespace

// Encodes the whole table back to back into one buffer, disassembles it once, and looks up each
// form by the offset where it began. Since objdump reads straight through, jump targets need not
// be the start of an instruction. It also means that one encoding of the wrong length can throw
// off the rows behind it, so the first failure reported is the one to look at.
TEST(X86EmitterDecode, TheDisassemblerReadsEveryFormAsMeant)
{
    // The shell returns a non-zero status when the tool can't be run. The test is then reported as
    // skipped, not as passed, because nothing has been decoded.
    if (std::system("objdump --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "objdump (binutils) is not installed";
    // A single emitter for all forms: its code only grows, so its size before a call is the offset
    // of the next instruction.
    CX86Emitter emitter;
    // Holds one entry more than the table. Entry i is the start of form i, and entry i + 1 is both
    // its end and the start of the form after it.
    std::vector<int32_t> offsets;
    for (const Form& form : kForms)
    {
        // A negative number means that the name is unknown. The test stops there, since going on
        // would leave the offsets out of step with the rows of kForms.
        const int32_t number = FindInstruction(form.mnemonic);
        ASSERT_GE(number, 0) << form.mnemonic;
        // Has to be taken before Encode, which moves the end of the code. Taken afterwards, it
        // would be the end of this form, and each lookup would find the following instruction.
        offsets.push_back(emitter.GetCode().GetSize());
        // Encode returns the number of bytes it appended, and 0 when it refuses. A refused form
        // would share its offset with the next one and be compared with the wrong text, so this
        // stops the test too. The message adds the expected text because many rows share a
        // mnemonic.
        ASSERT_GT(emitter.Encode(number, static_cast<int32_t>(form.operands.size()), form.operands.data()), 0)
            << form.mnemonic << " " << form.expected;
    }
    // Closes the list with the end of the code. Without it the last form would have no offsets[i +
    // 1], which the loop below reads for each form.
    offsets.push_back(emitter.GetCode().GetSize());
    // The listing is made from a file named by path, so dir has to stay in scope until Disassemble
    // has returned.
    testsupport::TempDir dir;
    // The bytes go out with nothing in front of them. Offset 0 in the file is thus offset 0 in the
    // emitter, and the addresses in the listing can be used as offsets without a correction.
    testsupport::WriteFileBytes(dir / "forms.bin",
                                std::vector<unsigned char>(emitter.GetCode().begin(), emitter.GetCode().end()));
    // One run of objdump serves all the forms; the checks below only read the map.
    const std::map<int32_t, std::string> texts = Disassemble(dir / "forms.bin");
    for (size_t i = 0; i < std::size(kForms); ++i)
    {
        // A miss means that the disassembler saw no instruction starting here, for example because
        // it took these bytes for the tail of an earlier one.
        const auto found = texts.find(offsets[i]);
        // Must stop the test and not merely record a failure, because the next check reads through
        // the iterator.
        ASSERT_NE(found, texts.end()) << kForms[i].expected << " at offset " << offsets[i];
        // A difference in text does not end the loop, so one run shows all the forms that decode
        // differently. The second argument is the end of this form, the base for a relative
        // target: if "jo {1}" takes two bytes at 0x200, next is 0x202 and the text must read "jo
        // 0x203".
        EXPECT_EQ(found->second, Expected(kForms[i].expected, offsets[i + 1])) << "form " << i;
        // The next instruction must start right after this one.
        EXPECT_TRUE(texts.count(offsets[i + 1]) == 1 || i + 1 == std::size(kForms)) << "form " << i;
    }
}
