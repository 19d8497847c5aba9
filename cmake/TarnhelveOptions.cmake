# Flags shared by every target of the project (not by third-party code).
add_library(tarnhelve_options INTERFACE)
target_compile_options(tarnhelve_options INTERFACE
    -Wall -Wextra -Werror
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
endif()
if(TARNHELVE_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(TARNHELVE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# One library per source folder, made of every source in it.
function(tarnhelve_folder_library name)
    cmake_parse_arguments(ARG "" "" "LINK;SYSTEM_LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE tarnhelve_options ${ARG_SYSTEM_LINK})
endfunction()

# A GoogleTest program per test folder; every test runs headless and hermetic. ENVIRONMENT adds to (or overrides)
# the hermetic environment.
function(tarnhelve_test_program name)
    cmake_parse_arguments(ARG "" "" "LINK;LABELS;ENVIRONMENT" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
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
    # A hung test fails after five minutes instead of holding the run.
    set(properties TIMEOUT 300)
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
