# The interpreter of compiled scripts against the host and qemu-i386 on the same routine (bench/script/Compute.c),
# the command natives' round trip from a script to an object, the game-object natives' round trip, and the round trip
# of the search for a target to help with on a small game of units.
tarnhelve_benchmark(bench_script
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/script/Compute.c
            ${CMAKE_CURRENT_SOURCE_DIR}/CommandNativeBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/GameObjectNativeBench.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/AssistNativeBench.cpp
    LINK tarnhelve_logic tarnhelve_partext tarnhelve_test_fakes tarnhelve_test_support)

# The i386 build of the routine: a static program without a C library. GCC builds it without 32-bit libraries.
set(compute_i386 ${CMAKE_BINARY_DIR}/bin/compute-i386)
find_program(TARNHELVE_I386_CC NAMES gcc)
set(i386_flags -m32 -O2 -ffreestanding -fno-pic -nostdlib -static -fno-jump-tables
    -fno-tree-loop-distribute-patterns -DCOMPUTE_PROGRAM)
if(TARNHELVE_I386_CC AND NOT DEFINED TARNHELVE_I386_WORKS)
    file(WRITE ${CMAKE_BINARY_DIR}/i386-check.c "void _start(void) { for (;;) { } }\n")
    execute_process(COMMAND ${TARNHELVE_I386_CC} ${i386_flags} ${CMAKE_BINARY_DIR}/i386-check.c
                            -o ${CMAKE_BINARY_DIR}/i386-check
                    RESULT_VARIABLE i386_result OUTPUT_QUIET ERROR_QUIET)
    if(i386_result EQUAL 0)
        set(TARNHELVE_I386_WORKS ON CACHE INTERNAL "")
    else()
        set(TARNHELVE_I386_WORKS OFF CACHE INTERNAL "")
    endif()
endif()
if(TARNHELVE_I386_WORKS)
    add_custom_command(OUTPUT ${compute_i386}
        COMMAND ${TARNHELVE_I386_CC} ${i386_flags} ${CMAKE_CURRENT_SOURCE_DIR}/script/Compute.c -o ${compute_i386}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/script/Compute.c
        COMMENT "Building the i386 program of bench/script/Compute.c")
    add_custom_target(compute_i386 DEPENDS ${compute_i386})
    add_dependencies(bench_script compute_i386)
    target_compile_definitions(bench_script PRIVATE TARNHELVE_COMPUTE_I386="${compute_i386}")
endif()
