/*
 * Turns guest x86 code into blocks of decoded records and runs them until a trap, a fault or the
 * end of the budget. For an address without a block, LookupSlow either records a stop or has
 * BuildBlock decode, translate and file one, and Loop then goes from record to record. A null
 * record leaves the fast run, with the reason in the shared X86State, from which DescribeStop
 * fills the result. After a native stop the caller answers with ReturnFromNative and runs again.
 * Blocks live until FlushCode, which keeps the page tables for reuse.
 */
#include "script/runtime/CX86Cpu.h"

#include "script/runtime/CX86Decoder.h"
#include "script/runtime/CX86Translator.h"
#include "script/runtime/X86HotOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{

// The records of an ordinary chunk; a longer block gets a chunk of its own length.
constexpr size_t ChunkRecords = 2048;

} // namespace

const X86Op* X86State::LookupSlow(uint32_t eip)
{
    return cpu->LookupSlow(eip);
}

void X86State::FlushCode()
{
    cpu->FlushCode();
}

// Resolves a branch and keeps the record found in op->link, so that the target need not be looked
// up again. When the lookup answers null the link stays as it was. The link lies in a record of
// the block storage and points into the same storage, so FlushCode drops both together.
const X86Op* X86State::FirstBranch(const X86Op* op, uint32_t target)
{
    const X86Op* found = Lookup(target);
    if (found == nullptr)
        return nullptr;
    op->link = found;
    return Enter(found);
}

// Probes one address per page: the first byte, then the start of each following page up to the
// last byte. Size must be at least 1, as the last byte is address + size - 1. The sum is 64 bits
// wide so that an access over the top of the address space does not wrap: 4 bytes at 0xFFFFFFFE
// end at 0x100000001.
void X86State::Check(uint32_t address, uint32_t size, uint8_t right) const
{
    uint64_t last = uint64_t(address) + size - 1;
    for (uint64_t at = address; at <= last; at = (at | (guestmap::PageSize - 1)) + 1)
    {
        // The address reported is the first probe that fails, not the start of the access; a probe
        // above 32 bits is reported as 0xFFFFFFFF.
        if (at > 0xFFFFFFFFull || (rights[at >> guestmap::PageShift] & right) == 0)
            Raise(right == 2 ? X86Fault::WriteAccess : X86Fault::ReadAccess,
                  static_cast<uint32_t>(std::min<uint64_t>(at, 0xFFFFFFFFull)));
    }
}

void X86State::RaiseAccess(uint32_t address, uint32_t size, uint8_t right) const
{
    Check(address, size, right);
    // Check finds the page that May refused; the access is refused all the same.
    Raise(right == 2 ? X86Fault::WriteAccess : X86Fault::ReadAccess, address);
}

std::string X86RunResult::Describe() const
{
    char text[160];
    switch (stop)
    {
        case X86Stop::Returned:
            return "returned";
        case X86Stop::Native:
            std::snprintf(text, sizeof(text), "native %u", native);
            return text;
        case X86Stop::Budget:
            std::snprintf(text, sizeof(text), "budget exhausted at 0x%08x", eip);
            return text;
        case X86Stop::Fault:
            break;
    }
    // The bracket opened here is closed after the bytes, so with no readable byte the line ends in
    // "(eip 0x01000004:)". The text goes into a string first because the buffer is used again for
    // each byte.
    std::snprintf(text, sizeof(text), "%s at 0x%08x (eip 0x%08x:", X86FaultName(fault), address, eip);
    std::string line = text;
    for (uint8_t i = 0; i < byteCount; ++i)
    {
        std::snprintf(text, sizeof(text), " %02x", bytes[i]);
        line += text;
    }
    return line + ")";
}

CX86Cpu::CX86Cpu(CGuestMemory& memory) : m_memory(memory)
{
    m_state.cpu = this;
    m_state.host = memory.Host();
    m_state.rights = memory.PageRights();
    // The state keeps a raw pointer to this table, so it gets its full size here, one slot per
    // page below the memory's limit, and must not be resized later.
    m_pages.assign(memory.Limit() >> guestmap::PageShift, nullptr);
    m_state.codePages = m_pages.data();
    m_state.codePageCount = static_cast<uint32_t>(m_pages.size());
    m_state.memoryGeneration = memory.CodeGenerationCounter();
    // A copy of the memory's code generation, renewed by each FlushCode; it tells which state of
    // the code the blocks were decoded from.
    m_state.codeGeneration = memory.CodeGeneration();
    Reset();
}

CX86Cpu::~CX86Cpu() = default;

bool CX86Cpu::IsResetState() const
{
    // The loop includes the extra slot X86State::Zero, which must hold 0 like the registers; ESP
    // alone has another value after a reset.
    for (uint8_t i = 0; i <= X86State::Zero; ++i)
    {
        if (m_state.reg[i] != (i == Esp ? guestmap::StackTop : 0))
            return false;
    }
    return m_state.flags.Get() == CX86Flags().Get() && m_eip == 0;
}

// Visits only the pages that hold blocks, so the cost does not grow with the address space. Record
// pointers taken before the call must not be used after it: their chunks are freed or written
// over.
void CX86Cpu::FlushCode()
{
    // The storage stays for the next blocks: code changes again and again in tests and tools.
    for (uint32_t page : m_usedPages)
    {
        X86CodePage* stored = m_pages[page];
        // BuildBlock takes a spare page as it is, so its entries have to be null before it goes on
        // the spare list.
        std::fill(std::begin(stored->entry), std::end(stored->entry), nullptr);
        m_sparePages.push_back(stored);
        m_pages[page] = nullptr;
    }
    m_usedPages.clear();
    if (m_chunks.size() > 1)
        m_chunks.erase(m_chunks.begin() + 1, m_chunks.end());
    m_chunkUsed = 0;
    // The first chunk is kept. AllocateBlock made it at least ChunkRecords long, so this figure is
    // never above its real size.
    m_chunkSize = m_chunks.empty() ? 0 : ChunkRecords;
    m_state.codeGeneration = m_memory.CodeGeneration();
    ++m_state.codeFlushes;
}

// Hands out consecutive records, so a block never spans two chunks. When the rest of the chunk is
// too short it is left unused: with 2040 of 2048 records taken, a block of 20 opens a new chunk.
// Chunks do not move or grow, which keeps the pointers in page entries and links valid until a
// flush.
X86Op* CX86Cpu::AllocateBlock(size_t count)
{
    if (m_chunkUsed + count > m_chunkSize)
    {
        m_chunkSize = std::max(ChunkRecords, count);
        m_chunks.emplace_back(new X86Op[m_chunkSize]);
        m_chunkUsed = 0;
    }
    X86Op* block = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += count;
    return block;
}

const X86Op* CX86Cpu::LookupSlow(uint32_t eip)
{
    X86State& s = m_state;
    s.stopEip = eip;
    // The traps are tested before the page rights, because they stop the run by their address
    // alone and no code is fetched from them.
    if (eip == guestmap::ReturnTrap)
    {
        s.stop = X86Stop::Returned;
        return nullptr;
    }
    // Only the exact multiples of the stride are traps: NativeTrapBase + 25 * NativeTrapStride
    // gives native 25. An address between two of them goes on to the rights test below.
    if (eip >= guestmap::NativeTrapBase && eip < guestmap::NativeTrapEnd &&
        (eip - guestmap::NativeTrapBase) % guestmap::NativeTrapStride == 0)
    {
        s.stop = X86Stop::Native;
        s.native = (eip - guestmap::NativeTrapBase) / guestmap::NativeTrapStride;
        return nullptr;
    }
    if ((eip >> guestmap::PageShift) >= m_pages.size() || (m_memory.RightsAt(eip) & CGuestMemory::RightExecute) == 0)
    {
        s.stop = X86Stop::Fault;
        s.fault = X86Fault::ExecuteAccess;
        s.faultAddress = eip;
        return nullptr;
    }
    return BuildBlock(eip);
}

// Decodes from eip up to the first instruction that ends a block, or until the next one would
// start on another page; a continuation record then carries the run on. The block is filed under
// its first address only, so a jump into its middle gets a block of its own, which may overlap
// this one.
const X86Op* CX86Cpu::BuildBlock(uint32_t eip)
{
    std::vector<X86Op> ops;
    uint32_t page = eip >> guestmap::PageShift;
    uint32_t at = eip;
    for (;;)
    {
        // The bytes that may be fetched: up to 15, as far as the pages stay executable.
        uint32_t available = 0;
        while (available < CX86Decoder::MaxLength)
        {
            uint64_t next = uint64_t(at) + available;
            if (next > 0xFFFFFFFFull ||
                (m_memory.RightsAt(static_cast<uint32_t>(next)) & CGuestMemory::RightExecute) == 0)
                break;
            // Goes forward a page at a time. With 6 bytes left on the page this gives 6 first,
            // then 15 if the next page is executable too; if not, a longer instruction is decoded
            // as truncated.
            available = std::min<uint32_t>(CX86Decoder::MaxLength,
                                           static_cast<uint32_t>((next | (guestmap::PageSize - 1)) + 1 - at));
        }
        CX86Instruction instruction = CX86Decoder::Decode(m_memory.Host() + at, available, at);
        X86Op op;
        bool ends = CX86Translator::Translate(instruction, op);
        // Set after Translate so that it stays: the address of the first byte that could not be
        // fetched.
        if (instruction.truncated)
            op.disp = at + available;
        ops.push_back(op);
        if (ends)
            break;
        at += instruction.length;
        // The second test catches an address that wrapped past the top of the 32-bit space.
        if ((at >> guestmap::PageShift) != page || at < eip)
        {
            ops.push_back(CX86Translator::Continuation(at));
            break;
        }
    }
    static const void* const* const places = Loop(nullptr, nullptr);
    uint16_t count = 0;
    // Runs backwards so that toEnd counts the instructions from each record to the block's end,
    // itself included. A continuation is no guest instruction and adds nothing: three instructions
    // and a continuation get 3, 2, 1 and 0. Loop settles the budget with these counts.
    for (size_t i = ops.size(); i-- > 0;)
    {
        if (!CX86Translator::IsContinuation(ops[i]))
            ++count;
        ops[i].toEnd = count;
        ops[i].place = places[ops[i].kind];
    }
    X86Op* block = AllocateBlock(ops.size());
    std::copy(ops.begin(), ops.end(), block);
    if (m_pages[page] == nullptr)
    {
        // A page table is made only for a page that gets its first block, and one given back by a
        // flush is taken before a new one is allocated.
        if (m_sparePages.empty())
        {
            m_pageStore.emplace_back(new X86CodePage());
            m_sparePages.push_back(m_pageStore.back().get());
        }
        m_pages[page] = m_sparePages.back();
        m_sparePages.pop_back();
        m_usedPages.push_back(page);
    }
    m_pages[page]->entry[eip & (guestmap::PageSize - 1)] = block;
    return block;
}

// Uses labels as values, an extension of GCC and Clang. The answer matters only for a null state;
// after a run it is null and the outcome is in the state.
const void* const* CX86Cpu::Loop(X86State* state, const X86Op* op)
{
    // Threaded dispatch: each record's kind is the place of its work below, and the record holds that place's
    // address. The hot kinds do their work in place and jump to the next record's place; every other record calls
    // its handler. A null record ends the fast run: the run stopped, or the budget ends inside the block entered
    // (pending).
    static const void* const places[] = {
        &&other,         &&push32Reg,      &&push32Imm,    &&pop32Reg,      &&mov32Load, &&mov32Store,
        &&mov32LoadBase, &&mov32StoreBase, &&mov32RegImm,  &&mov32RegReg,   &&ret,       &&callRelative,
        &&jmpRelative,   &&callNativeTrap, &&mov32LoadEsp, &&mov32StoreEsp, &&add32RR,   &&add32RI,
        &&or32RR,        &&or32RI,         &&and32RR,      &&and32RI,       &&sub32RR,   &&sub32RI,
        &&xor32RR,       &&xor32RI,        &&cmp32RR,      &&cmp32RI,       &&test32RR,  &&test32RI};
    // Only the count is tested here. The table must also follow the order of the kinds, since
    // BuildBlock uses the kind as index.
    static_assert(std::size(places) == X86Op::KindCount, "every kind has its place");
    if (state == nullptr)
        return places;
    X86State& s = *state;
    using namespace x86ops;
    // The places work on this view: guest memory, rights and ESP stay in host registers across them. A handler
    // may move ESP (the view writes it through, so the state always has it): the view takes it again after one.
    hot::View v(s);
    try
    {
        for (;;)
        {
            if (op == nullptr)
                goto ended;
            goto*(op->place);
        other:
            op = op->handler(s, op);
            v.TakeEsp();
            if (op == nullptr)
                goto ended;
            goto*(op->place);
        // The places that jump on without a null test rely on their work answering a record. An
        // access fault leaves by exception, and op then still names the faulting record, because
        // the assignment has not happened.
        push32Reg:
            op = hot::work::Push32Reg(v, op);
            goto*(op->place);
        push32Imm:
            op = hot::work::Push32Imm(v, op);
            goto*(op->place);
        pop32Reg:
            op = hot::work::Pop32Reg(v, op);
            goto*(op->place);
        mov32Load:
            op = hot::work::Mov32Load(v, op);
            goto*(op->place);
        mov32Store:
            op = hot::work::Mov32Store(v, op);
            goto*(op->place);
        mov32LoadBase:
            op = hot::work::Mov32LoadBase(v, op);
            goto*(op->place);
        mov32StoreBase:
            op = hot::work::Mov32StoreBase(v, op);
            goto*(op->place);
        mov32LoadEsp:
            op = hot::work::Mov32LoadEsp(v, op);
            goto*(op->place);
        mov32StoreEsp:
            op = hot::work::Mov32StoreEsp(v, op);
            goto*(op->place);
        // The ALU forms: their handlers' own work, in place (none of them has ESP as its destination).
        add32RR:
            op = alu::Alu<X86Mnemonic::Add, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        add32RI:
            op = alu::Alu<X86Mnemonic::Add, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        or32RR:
            op = alu::Alu<X86Mnemonic::Or, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        or32RI:
            op = alu::Alu<X86Mnemonic::Or, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        and32RR:
            op = alu::Alu<X86Mnemonic::And, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        and32RI:
            op = alu::Alu<X86Mnemonic::And, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        sub32RR:
            op = alu::Alu<X86Mnemonic::Sub, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        sub32RI:
            op = alu::Alu<X86Mnemonic::Sub, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        xor32RR:
            op = alu::Alu<X86Mnemonic::Xor, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        xor32RI:
            op = alu::Alu<X86Mnemonic::Xor, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        cmp32RR:
            op = alu::Alu<X86Mnemonic::Cmp, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        cmp32RI:
            op = alu::Alu<X86Mnemonic::Cmp, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        test32RR:
            op = alu::Alu<X86Mnemonic::Test, uint32_t, Form::RR>(s, op);
            goto*(op->place);
        test32RI:
            op = alu::Alu<X86Mnemonic::Test, uint32_t, Form::RI>(s, op);
            goto*(op->place);
        mov32RegImm:
            op = hot::work::Mov32RegImm(v, op);
            goto*(op->place);
        mov32RegReg:
            op = hot::work::Mov32RegReg(v, op);
            goto*(op->place);
        ret:
            op = hot::work::Ret(v, op);
            if (op == nullptr)
                goto ended;
            goto*(op->place);
        callRelative:
            op = hot::work::CallRelative(v, op);
            if (op == nullptr)
                goto ended;
            goto*(op->place);
        jmpRelative:
            op = hot::work::JmpRelative(v, op);
            if (op == nullptr)
                goto ended;
            goto*(op->place);
        callNativeTrap:
            op = hot::work::CallNativeTrap(v, op);
            if (op == nullptr)
                goto ended;
            goto*(op->place);
        ended:
            // Null with nothing pending means that the run has stopped and its reason is already
            // in the state.
            if (s.pending == nullptr)
                break;
            // The budget ends inside this block: one instruction at a time, until it ends or the block is left.
            op = s.pending;
            s.pending = nullptr;
            for (;;)
            {
                // A block is charged whole on entry, so left + toEnd is the budget still there
                // before this record. With 3 left, a block of 5 makes left -2: its records see 3,
                // 2, 1 and then 0, so three run, the fourth stops the run and left is settled at
                // 0.
                if (s.left + op->toEnd <= 0)
                {
                    s.left += op->toEnd;
                    s.stop = X86Stop::Budget;
                    s.stopEip = op->eip;
                    op = nullptr;
                    break;
                }
                const X86Op* next = op->handler(s, op);
                // Null again has two meanings: the run stopped, or the handler entered another
                // block in which the budget ends, which is then pending.
                if (next == nullptr)
                {
                    op = s.pending;
                    s.pending = nullptr;
                    if (op == nullptr)
                        break;
                    continue;
                }
                op = next;
                // Left is negative while the budget ends inside the block. At 0 or more the charge
                // for the block now entered is covered, and the fast run takes over.
                if (s.left >= 0)
                    break;
            }
            if (op == nullptr)
                break;
            // The handlers above worked on the state and may have moved ESP, so the view has to
            // take it again before the fast places use it.
            v.TakeEsp();
        }
    }
    catch (const X86FaultSignal& signal)
    {
        // Gives back the charge from the faulting record to the block's end, so that the faulting
        // instruction itself does not count as run.
        s.left += op->toEnd;
        s.stop = X86Stop::Fault;
        s.stopEip = op->eip;
        s.fault = signal.fault;
        s.faultAddress = signal.address;
        // A read or write in the guard range just below the stack is reported as a stack overflow;
        // the address stays the one touched.
        if ((signal.fault == X86Fault::ReadAccess || signal.fault == X86Fault::WriteAccess) &&
            InStackGuard(signal.address))
            s.fault = X86Fault::StackOverflow;
    }
    return nullptr;
}

X86RunResult CX86Cpu::Run(uint64_t budget)
{
    X86RunResult result;
    result.stop = Execute(budget, result.executed);
    DescribeStop(result);
    return result;
}

// Reads the state the last run left, so it has to be called before the next run overwrites it.
void CX86Cpu::DescribeStop(X86RunResult& result) const
{
    const X86State& s = m_state;
    result.eip = s.stopEip;
    if (s.stop == X86Stop::Native)
        result.native = s.native;
    if (s.stop != X86Stop::Fault)
        return;
    result.fault = s.fault;
    result.address = s.faultAddress;
    // Reads up to 15 bytes from the faulting instruction on, whatever its length, and stops at the
    // first unreadable one. A jump to an unreadable address leaves byteCount at 0.
    while (result.byteCount < sizeof(result.bytes) &&
           m_memory.Load8(s.stopEip + result.byteCount, result.bytes[result.byteCount]))
        ++result.byteCount;
}

// At a trap ESP points at the return address, so argument 0 is at ESP + 4 and argument 2 at ESP +
// 12.
bool CX86Cpu::GetArgument(uint32_t index, uint32_t& value) const
{
    return m_memory.Load32(m_state.reg[Esp] + 4 + 4 * index, value);
}

bool CX86Cpu::ReturnFromNative(uint32_t result, uint32_t argumentCount)
{
    uint32_t returnAddress = 0;
    // Read before anything is changed: on failure the registers and EIP stay at the trap.
    if (!m_memory.Load32(m_state.reg[Esp], returnAddress))
        return false;
    m_state.reg[Eax] = result;
    // Drops the return address and the arguments together: 12 bytes for two arguments.
    m_state.reg[Esp] += 4 + 4 * argumentCount;
    m_eip = returnAddress;
    m_isReset = false;
    return true;
}
