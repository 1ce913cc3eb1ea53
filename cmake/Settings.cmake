# Language, warnings and output folders, the same for every target.

set(QV_OPTIMIZE "-O2" CACHE STRING "Optimisation level of the product code")
set(QV_SANITIZE "" CACHE STRING "Sanitizers, as given to -fsanitize=")
option(QV_FUZZ "Build the libFuzzer targets, with clang, and only what they need" OFF)

# Debian has ACE and libcrypt for the native architecture only.
if(CMAKE_CROSSCOMPILING)
    set(QV_NATIVE OFF)
else()
    set(QV_NATIVE ON)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(QV_MODULE_DIRECTORY ${PROJECT_BINARY_DIR}/modules)

# Paths are hashed relative to the checkout, so that every clone shares one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/vexa/include)
add_compile_definitions(_FILE_OFFSET_BITS=64)
add_compile_options(${QV_OPTIMIZE} -ffp-contract=off -Wall -Wextra -Wno-missing-field-initializers)

if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
    # A "unique" symbol would keep its module from ever being unloaded.
    add_compile_options(-fno-gnu-unique -Werror -Wno-psabi)
    # g++ 12 reports overlaps that do not exist inside std::string's own concatenation (its bug 105651).
    add_compile_options(-Wno-restrict)
endif()

# Shared objects resolve every symbol at their own link, except in a fuzz build: there the fuzzer's coverage hooks and
# clang's sanitizer runtimes come from the program that loads them. The coverage and the checks that turn a fault
# into a finding go on all the code; only the fuzz targets link the fuzzer's own main.
set(QV_NO_UNDEFINED LINKER:-z,defs)
if(QV_FUZZ)
    set(QV_SANITIZE "address,undefined")
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(QV_NO_UNDEFINED)
    # Modules that meet by name call each other through declarations of their own: the driver and the image services
    # name one host image by two struct types. Clang's check of a call's function type compares those names, so it
    # would stop every call between them; the calling convention is the C one either way.
    set(QV_NO_SANITIZE function)
endif()

if(QV_SANITIZE)
    add_compile_options(-g1 -fsanitize=${QV_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(QV_NO_SANITIZE)
        add_compile_options(-fno-sanitize=${QV_NO_SANITIZE})
    endif()
    add_link_options(-fsanitize=${QV_SANITIZE})
endif()

# Debug and sanitizer builds stop at a fault that a release build reports and outlives, such as a call that reaches
# a module after its teardown.
if(QV_SANITIZE OR QV_OPTIMIZE MATCHES "^-O[0g]$" OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_definitions(QV_FAIL_FAST)
endif()

find_package(Threads REQUIRED)
