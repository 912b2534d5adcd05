# The folder targets of the studio program (main/).

# tvc_studio_folder(<target> [USES <targets...>] [UPWARD <targets...>])
# The calling folder's sources (all but main.cpp) as one folder target.
#   USES    folders below this one and libraries; their usage requirements reach this folder.
#   UPWARD  folders above this one whose headers this folder still includes. Each is an
#           exception, listed with its reason where the folder calls this function. Only that
#           folder's own headers are reached: the calls resolve inside talvostudio, and the build
#           graph keeps pointing down (CMake refuses a circle of USES).
function(tvc_studio_folder target)
    cmake_parse_arguments(ARG "" "" "USES;UPWARD" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
                                        "${CMAKE_CURRENT_SOURCE_DIR}/*.ui" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(${target} OBJECT ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_USES})
    foreach(upper IN LISTS ARG_UPWARD)
        target_include_directories(${target} PRIVATE "$<TARGET_PROPERTY:${upper},SOURCE_DIR>")
    endforeach()
    # talvostudio is the program's own code, split from its entry: the program and the tests
    # call into every folder of it, so it exports all its symbols.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
    set_property(GLOBAL APPEND PROPERTY TVC_STUDIO_FOLDERS ${target})
endfunction()
