# The camera-file scanner and parser, generated during the build. The generated code gets no warnings of its own.
find_package(FLEX REQUIRED)
find_package(BISON REQUIRED)

set(camera_file_folder ${CMAKE_CURRENT_LIST_DIR})
set(camera_file_output ${CMAKE_CURRENT_BINARY_DIR}/CameraFile)
file(MAKE_DIRECTORY ${camera_file_output})

bison_target(CameraFileGrammar ${camera_file_folder}/CameraFileGrammar.y ${camera_file_output}/CameraFileGrammar.cpp
    DEFINES_FILE ${camera_file_output}/CameraFileGrammar.hpp COMPILE_FLAGS "-Wall -Werror")
flex_target(CameraFileScanner ${camera_file_folder}/CameraFileScanner.l ${camera_file_output}/CameraFileScanner.cpp)
add_flex_bison_dependency(CameraFileScanner CameraFileGrammar)

set_source_files_properties(${BISON_CameraFileGrammar_OUTPUT_SOURCE} ${FLEX_CameraFileScanner_OUTPUTS}
    PROPERTIES COMPILE_OPTIONS -w)
target_sources(vexa_objects PRIVATE ${BISON_CameraFileGrammar_OUTPUT_SOURCE} ${FLEX_CameraFileScanner_OUTPUTS})
target_include_directories(vexa_objects PUBLIC ${camera_file_output})
