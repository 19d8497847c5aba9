/* The kind of integer work compiled scripts do: a random stream, lookups in an array on the stack, branches and
 * calls. Built twice: for the host into bench_script, and for i386 into a program without a C library whose
 * _start runs it N times (N from the command line) and exits with the low byte of the sum. The benchmark runs the
 * i386 build's instructions in the interpreter. */
#include <stdint.h>

#if defined(__i386__)
#define COMPUTE_CALL __attribute__((stdcall))
#else
#define COMPUTE_CALL
#endif

#define TABLE_SIZE 64

static uint32_t Next(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    return *state >> 16;
}

__attribute__((noinline)) static int32_t Score(const int32_t* table, int32_t index, int32_t value)
{
    int32_t left = table[(index + TABLE_SIZE - 1) & (TABLE_SIZE - 1)];
    int32_t right = table[(index + 1) & (TABLE_SIZE - 1)];
    if (left > right)
        return value + left - right;
    if (left == right)
        return value * 3;
    return (value ^ right) >> 1;
}

__attribute__((noinline)) static uint32_t Mix(uint32_t sum, int32_t value)
{
    uint32_t rotated = (sum << 5) | (sum >> 27);
    return rotated + (uint32_t)value;
}

uint32_t COMPUTE_CALL Compute(uint32_t seed, uint32_t rounds)
{
    int32_t table[TABLE_SIZE];
    uint32_t state = seed;
    uint32_t sum = 0;
    for (int32_t i = 0; i < TABLE_SIZE; ++i)
        table[i] = (int32_t)(Next(&state) & 1023);
    for (uint32_t round = 0; round < rounds; ++round)
    {
        uint32_t random = Next(&state);
        int32_t index = (int32_t)(random & (TABLE_SIZE - 1));
        int32_t value = table[index];
        if ((value & 1) != 0)
            sum = Mix(sum, Score(table, index, value));
        else if (value > 512)
            sum ^= (uint32_t)value << 3;
        else
            sum += (uint32_t)(value * 7) >> 2;
        table[(index + 7) & (TABLE_SIZE - 1)] = (int32_t)((uint32_t)value + sum) & 1023;
        if ((round & 15) == 0)
            table[random % TABLE_SIZE] ^= (int32_t)(sum & 255);
    }
    return sum;
}

#if defined(COMPUTE_PROGRAM)
static uint32_t ParseCount(const char* text)
{
    uint32_t value = 0;
    while (text != 0 && *text >= '0' && *text <= '9')
        value = value * 10 + (uint32_t)(*text++ - '0');
    return value;
}

/* The initial stack holds argc, then the argument pointers. */
__attribute__((used, noreturn)) static void StartProgram(uint32_t* stack)
{
    uint32_t count = stack[0] > 1 ? ParseCount((const char*)stack[2]) : 1;
    uint32_t rounds = stack[0] > 2 ? ParseCount((const char*)stack[3]) : 100000;
    uint32_t result = 0;
    for (uint32_t n = 0; n < count; ++n)
        result += Compute(12345u + n, rounds);
    __asm__ volatile("int $0x80" : : "a"(1), "b"(result & 255));
    for (;;)
    {
    }
}

__asm__(".globl _start\n"
        "_start:\n"
        "    movl %esp, %eax\n"
        "    pushl %eax\n"
        "    call StartProgram\n");
#endif
