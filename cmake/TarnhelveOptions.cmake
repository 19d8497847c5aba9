# Warnings stop the build only when asked (./test.sh and CI ask): a newer or older compiler's new warning must not
# stop a user's build.
option(TARNHELVE_WERROR "Treat the project's warnings as errors" OFF)

# Flags shared by every target of the project (not by third-party code).
add_library(tarnhelve_options INTERFACE)
target_compile_options(tarnhelve_options INTERFACE
    -Wall -Wextra $<$<BOOL:${TARNHELVE_WERROR}>:-Werror>
    # The program relies on zero-filled allocation; keep stores made before construction (clang has no such
    # elimination to switch off).
    $<$<CXX_COMPILER_ID:GNU>:-fno-lifetime-dse>
    # Network peers must compute bit-identical results.
    -ffp-contract=off
    # GCC 12 reports overlapping copies inside its own std::string code at higher optimisation levels where there
    # are none; the warning would fail optimised builds of correct code.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
target_compile_definitions(tarnhelve_options INTERFACE
    TARNHELVE_VERSION_STRING="${PROJECT_VERSION}"
    TARNHELVE_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TARNHELVE_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TARNHELVE_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    TARNHELVE_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})

if(TARNHELVE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # The checked build runs every test program whole under the sanitizers: light optimisation takes about 40 % off
    # their processor time and keeps the reports' stacks readable. GCC then reports possibly uninitialised values
    # inside std::function and std::regex that are not there.
    add_compile_options(-O1 $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()
# Instrumented programs are large (the sanitizers' own data, full debug information, and each test program links
# most of the game), so checking builds link them as fixed-address programs with compressed debug information:
# about 40 % less disk than position-independent programs, with the same code and the same reports. Release keeps
# position-independent executables.
if(TARNHELVE_SANITIZE OR TARNHELVE_TSAN OR TARNHELVE_FUZZ)
    add_link_options(-no-pie -Wl,--compress-debug-sections=zlib)
endif()
# lld links the large programs (each test program links most of the game) in about half the processor time of the
# GNU linker; without it the compiler's default linker is used.
find_program(TARNHELVE_LLD ld.lld)
if(TARNHELVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
if(TARNHELVE_TSAN)
    # GCC's thread-sanitized -O2 code makes it see out-of-bounds stores in the bounded array copies that are not
    # there (the same code builds clean in every other configuration).
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow>)
    add_link_options(-fsanitize=thread)
endif()
if(TARNHELVE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Unity builds compile a target's sources in batches of one file each, which saves most of the time spent on shared
# headers. TESTS applies them to test and fuzz programs, ALL to the libraries too. One configuration should keep
# them OFF for the production code (./test.sh builds Release so), since a batch can hide a missing include or a
# name clash between two files.
set(TARNHELVE_UNITY_BUILD OFF CACHE STRING "Unity builds: OFF, TESTS (test and fuzz programs) or ALL")
set_property(CACHE TARNHELVE_UNITY_BUILD PROPERTY STRINGS OFF TESTS ALL)

# Makes a target a unity build when the configuration asks for it; kind is TESTS for test, fuzz and helper
# programs, PRODUCTION for everything the game and its tools are made of. Call it after the target's sources are
# given: those of the project's own tree are compiled in batches of 16, sources added later one by one.
# The batches name their sources relative to the source folder (CMake's own unity files name them by absolute path),
# so that ccache, which hashes paths relative to the source folder, finds a batch compiled by another clone or build
# folder, as it finds every other source: CI's fresh clone then recompiles only what changed.
function(tarnhelve_unity_build target kind)
    string(TOUPPER "${TARNHELVE_UNITY_BUILD}" mode)
    if(NOT (mode STREQUAL "ALL" OR (mode STREQUAL "TESTS" AND kind STREQUAL "TESTS")))
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
    set(batches)
    set(content)
    set(count 0)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE full)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${full}" NORMALIZE inside)
        if(NOT source MATCHES "\\.cpp$" OR NOT inside)
            continue()
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${full})
        string(APPEND content "#include \"${relative}\"\n")
        set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR count "${count} + 1")
        if(count EQUAL 16)
            list(LENGTH batches index)
            file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${content}" @ONLY)
            list(APPEND batches ${folder}/batch_${index}.cpp)
            set(content)
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        list(LENGTH batches index)
        file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${content}" @ONLY)
        list(APPEND batches ${folder}/batch_${index}.cpp)
    endif()
    target_sources(${target} PRIVATE ${batches})
    # In a batch every file but the first counts as a header to GCC, which then warns about test fixtures in
    # anonymous namespaces.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# One library per source folder, made of every source in it.
function(tarnhelve_folder_library name)
    cmake_parse_arguments(ARG "" "" "LINK;SYSTEM_LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    tarnhelve_unity_build(${name} PRODUCTION)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE tarnhelve_options ${ARG_SYSTEM_LINK})
endfunction()

set(TARNHELVE_TEST_SEED 1 CACHE STRING "Seed of the shuffled whole-program test runs (0: a new one every run)")

# A GoogleTest program per test folder; every test runs headless and hermetic. ENVIRONMENT adds to (or overrides)
# the hermetic environment; TIMEOUT (seconds, 300 unless given) bounds each test in its own process.
function(tarnhelve_test_program name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;LABELS;ENVIRONMENT" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    tarnhelve_unity_build(${name} TESTS)
    target_link_libraries(${name} PRIVATE ${ARG_LINK} tarnhelve_test_support GTest::gtest_main GTest::gmock tarnhelve_options)
    # A program of the logic tier (it links the tier and nothing above it) runs without any display or media
    # library: no video or audio driver is named and no display is reachable.
    set(below_and_tier tarnhelve_platform tarnhelve_core tarnhelve_script_runtime tarnhelve_logic tarnhelve_test_fakes)
    set(above ${ARG_LINK})
    list(REMOVE_ITEM above ${below_and_tier})
    set(environment ${TARNHELVE_TEST_ENVIRONMENT})
    if("tarnhelve_logic" IN_LIST ARG_LINK AND NOT above)
        set_property(GLOBAL APPEND PROPERTY TARNHELVE_LOGIC_TEST_PROGRAMS ${name})
        list(FILTER environment EXCLUDE REGEX "^SDL_")
        list(PREPEND environment --unset=SDL_VIDEODRIVER --unset=SDL_AUDIODRIVER --unset=DISPLAY
             --unset=WAYLAND_DISPLAY)
    endif()
    # The discovery script splits a list given as a test property, so the hermetic environment is set by running
    # each test (and the discovery) through "cmake -E env".
    set(environment ${TARNHELVE_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${environment}")
    # A hung test fails after five minutes (or the program's own time) instead of holding the run.
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(properties TIMEOUT ${ARG_TIMEOUT})
    # The discovery splits a list given as a property, so a test gets one label: "single", or "single-" and the
    # program's label ("ctest -L determinism" still finds them, since labels are matched as patterns).
    set(label single)
    if(ARG_LABELS)
        string(JOIN - label single ${ARG_LABELS})
    endif()
    list(APPEND properties LABELS ${label})
    # Every test in a process of its own (label "single")...
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    # ...and the whole program in a few shards, each running its tests in one process in a shuffled order (label
    # "program"): a test that leaves something behind for the next one fails here. The order comes from
    # TARNHELVE_TEST_SEED, so a run repeats; 0 lets every run pick its own (the shard prints it).
    # A shard runs a quarter of a program's tests in one process, under the sanitizers: it gets ten minutes.
    foreach(shard RANGE 0 3)
        add_test(NAME ${name}.shard${shard} COMMAND ${name} --gtest_shuffle)
        set_tests_properties(${name}.shard${shard} PROPERTIES TIMEOUT 600 LABELS program
            ENVIRONMENT "GTEST_TOTAL_SHARDS=4;GTEST_SHARD_INDEX=${shard};GTEST_RANDOM_SEED=${TARNHELVE_TEST_SEED}")
    endforeach()
endfunction()
