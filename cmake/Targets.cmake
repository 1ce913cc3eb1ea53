# The project's kinds of target. All of them take
#
#   DIRS     folders whose .cpp files, at any depth, belong to the target
#   SOURCES  further files (a target with neither DIRS nor SOURCES takes its own folder)
#   LINK     what it links besides the platform

# CMake wants a source file even for a module that is linked from an archive alone.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/empty.cpp CONTENT "")

function(_qv_collect_sources result)
    if(NOT arg_DIRS AND NOT arg_SOURCES)
        set(arg_DIRS .)
    endif()
    set(sources ${arg_SOURCES})
    foreach(folder ${arg_DIRS})
        cmake_path(ABSOLUTE_PATH folder NORMALIZE)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt.
function(qv_add_subdirectories)
    file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
    foreach(list ${lists})
        cmake_path(GET list PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# qv_add_library(<name> [SHARED] ...)
#
# A static library is copied into each user and stays hidden there. A SHARED one exists once in the process, shows
# all its symbols and is never unloaded: that is the form of the platform and of the hosts.
function(qv_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED" "" "DIRS;SOURCES;LINK")
    _qv_collect_sources(sources)
    if(arg_SHARED)
        add_library(${name} SHARED ${sources})
        target_link_options(${name} PRIVATE ${QV_NO_UNDEFINED} LINKER:-z,nodelete)
    else()
        add_library(${name} STATIC ${sources})
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_link_libraries(${name} PUBLIC ${arg_LINK})
    if(NOT name STREQUAL qv_platform)
        target_link_libraries(${name} PUBLIC qv_platform)
    endif()
endfunction()

# qv_add_boundary_check(<module> [EXPORTS <pattern>...] [HEADERS <file>...] [SYSTEM <call>...] [REFUSES <breach>])
#
# A test that the module links no other module, shows only the symbols that match the patterns and that its public
# HEADERS declare, and makes no system call of the C library but the SYSTEM ones, which a dependency's inline code
# makes inside it (scripts/check-module).
# With REFUSES the test passes only when the check fails and names that breach.
function(qv_add_boundary_check module)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "REFUSES" "EXPORTS;HEADERS;SYSTEM")
    list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    set(check ${PROJECT_SOURCE_DIR}/scripts/check-module $<TARGET_FILE:${module}> --exports ${arg_EXPORTS}
        --headers ${arg_HEADERS} --system ${arg_SYSTEM})
    if(arg_REFUSES)
        add_test(NAME boundaries.${module} COMMAND ${PROJECT_SOURCE_DIR}/tests/boundaries/expect-breach ${arg_REFUSES} ${check})
    else()
        add_test(NAME boundaries.${module} COMMAND ${check})
    endif()
    set_tests_properties(boundaries.${module} PROPERTIES TIMEOUT 60 LABELS self)
endfunction()

# qv_add_module(<name> EXPORTS <pattern>... [HEADERS <file>...] [SYSTEM <call>...] ...)
#
# Builds modules/<name>.out, and <name>_objects for tests that reach inside it. The module shows the symbols that are
# marked QV_EXPORT and match one of the patterns, and nothing else. A module of the system, not of the tests, has its
# boundaries checked by a test: HEADERS are its public headers, which declare every entry point, and SYSTEM names the
# C library's system calls that its dependencies' inline code makes.
function(qv_add_module name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DIRS;SOURCES;LINK;EXPORTS;HEADERS;SYSTEM")
    qv_add_library(${name}_objects DIRS ${arg_DIRS} SOURCES ${arg_SOURCES} LINK ${arg_LINK})

    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
    file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${arg_EXPORTS}; local: *; };\n")

    add_library(${name} MODULE ${PROJECT_BINARY_DIR}/empty.cpp)
    target_link_libraries(${name} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objects>)
    target_link_options(${name} PRIVATE ${QV_NO_UNDEFINED} LINKER:--version-script=${script})
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".out" LIBRARY_OUTPUT_DIRECTORY ${QV_MODULE_DIRECTORY} LINK_DEPENDS ${script})
    set(tests ${PROJECT_SOURCE_DIR}/tests)
    cmake_path(IS_PREFIX tests ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE fixture)
    if(NOT fixture)
        qv_add_boundary_check(${name} EXPORTS ${arg_EXPORTS} HEADERS ${arg_HEADERS} SYSTEM ${arg_SYSTEM})
    endif()
endfunction()

# qv_add_test(<name> [NEEDS <module or program>...] [TIMEOUT <seconds>] [LABEL <label>] ...)
#
# A GoogleTest program. Each of its cases runs in a process of its own, with a root folder of its own.
# The label "peer" marks tests that need an outside program; only `scripts/test all` runs those.
function(qv_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;LABEL" "DIRS;SOURCES;LINK;NEEDS")
    _qv_collect_sources(sources)
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    if(NOT arg_LABEL)
        set(arg_LABEL self)
    endif()

    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${arg_LINK} qv_test_main)
    # Optimising test bodies costs more time than it saves.
    target_compile_options(${name} PRIVATE -O0)
    if(arg_NEEDS)
        add_dependencies(${name} ${arg_NEEDS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
        TEST_PREFIX ${name}. PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS ${arg_LABEL})
    # Listed in the build folder's test-programs, with its label, for running each program whole.
    set_property(GLOBAL APPEND PROPERTY QV_TEST_PROGRAMS "${name} ${arg_LABEL}")
endfunction()

# qv_add_benchmark(<name> [NEEDS <module or program>...] ...)
#
# A program in bin/, built only where its times mean something: natively and without sanitizers.
function(qv_add_benchmark name)
    if(QV_SANITIZE OR NOT QV_NATIVE)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DIRS;SOURCES;LINK;NEEDS")
    _qv_collect_sources(sources)
    find_package(benchmark REQUIRED)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${arg_LINK} qv_platform benchmark::benchmark)
    if(arg_NEEDS)
        add_dependencies(${name} ${arg_NEEDS})
    endif()
endfunction()

# qv_add_fuzzer(<name> ...)
#
# A fuzz target: fuzz/<name>/ holds its LLVMFuzzerTestOneInput and, in corpus/, its seeds and the inputs that once
# found a fault. With QV_FUZZ it is a libFuzzer program; otherwise the replay driver runs it over the corpus alone.
# Either way a test replays the corpus once, so that every build checks what the fuzzer found.
function(qv_add_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DIRS;SOURCES;LINK")
    _qv_collect_sources(sources)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
    add_executable(fuzz_${name} ${sources})
    target_link_libraries(fuzz_${name} PRIVATE ${arg_LINK} qv_platform)
    if(QV_FUZZ)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME fuzz.${name} COMMAND fuzz_${name} -runs=0 ${corpus})
    else()
        target_link_libraries(fuzz_${name} PRIVATE qv_fuzz_replay)
        add_test(NAME fuzz.${name} COMMAND fuzz_${name} ${corpus})
    endif()
    add_dependencies(fuzzers fuzz_${name})
    # The fuzzer writes an input that fails a replay into the build folder, not into the checkout.
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120 LABELS fuzz WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
