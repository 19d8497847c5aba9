#pragma once

#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CX86Cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// A small guest: code placed in a read+execute region and called like a module function, and a read+write data
// region for the instructions to work on.
struct GuestRig
{
    static constexpr uint32_t Reservation = 0x02000000;

    CGuestMemory memory{Reservation};
    CX86Cpu cpu{memory};
    uint32_t data = 0;

    GuestRig()
    {
        data = memory.AllocateRegion(0x2000, CGuestMemory::ReadWrite);
    }

    // Places code in a fresh region and answers its address.
    uint32_t Place(const std::vector<uint8_t>& code)
    {
        uint32_t size = static_cast<uint32_t>(code.size());
        uint32_t address = memory.AllocateRegion(size == 0 ? 1 : size, CGuestMemory::ReadWrite);
        EXPECT_NE(address, 0u);
        EXPECT_TRUE(memory.WriteInitial(address, code.data(), size));
        EXPECT_TRUE(memory.SetRights(address, size == 0 ? 1 : size, CGuestMemory::ReadExecute));
        return address;
    }

    // Calls the code (which should end in RET) with no arguments.
    X86RunResult Call(const std::vector<uint8_t>& code, uint64_t budget = 1000000)
    {
        uint32_t entry = Place(code);
        EXPECT_TRUE(cpu.PrepareCall(entry, {}));
        return cpu.Run(budget);
    }

    uint32_t Reg(CX86Cpu::Register reg) const { return cpu.GetRegister(reg); }
    void SetRegs(std::initializer_list<std::pair<CX86Cpu::Register, uint32_t>> values)
    {
        for (const auto& [reg, value] : values)
            cpu.SetRegister(reg, value);
    }
    uint32_t Word(uint32_t address) const
    {
        uint32_t value = 0;
        EXPECT_TRUE(memory.Load32(address, value));
        return value;
    }
};
