# The folder targets of the studio program (main/): one object library per folder, in an order of
# building where a folder uses only the folders below it.

# tvc_studio_folder(<target> [USES <targets...>] [PUBLIC_USES <targets...>] [UPWARD <targets...>])
# The calling folder's sources (all but main.cpp) as one folder target.
#   USES         libraries, and the folders below this one that its sources include. A folder's
#                include directories reach only the folders that list it here: what it uses
#                itself does not reach them.
#   PUBLIC_USES  the folders below this one whose headers this folder's own headers include;
#                these reach the folders that list this one as well.
#   UPWARD       folders above this one whose headers this folder still includes. Each is an
#                exception, listed with its reason where the folder calls this function. Only that
#                folder's own headers are reached: the calls resolve inside talvostudio, and the
#                build graph keeps pointing down (CMake refuses a circle of USES).
# Any other header of a folder above fails to compile: its include directory is not there.
function(tvc_studio_folder target)
    cmake_parse_arguments(ARG "" "" "USES;PUBLIC_USES;UPWARD" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
                                        "${CMAKE_CURRENT_SOURCE_DIR}/*.ui" "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(${target} OBJECT ${sources})
    tvc_studio_folder_include(${target} "${CMAKE_CURRENT_SOURCE_DIR}")
    foreach(used IN LISTS ARG_USES ARG_PUBLIC_USES)
        # The folders are made in the order of building: one not made yet stands above this one.
        if(used MATCHES "^studio_" AND NOT TARGET ${used})
            message(FATAL_ERROR "${target} uses ${used}, which is not below it in the order of building")
        endif()
    endforeach()
    foreach(used IN LISTS ARG_USES)
        if(used IN_LIST ARG_PUBLIC_USES)
            continue()
        endif()
        # Libraries keep their usage requirements public: the folders' headers include theirs.
        if(used MATCHES "^studio_")
            target_link_libraries(${target} PRIVATE ${used})
        else()
            target_link_libraries(${target} PUBLIC ${used})
        endif()
    endforeach()
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_USES})
    foreach(upper IN LISTS ARG_UPWARD)
        target_include_directories(${target} PRIVATE "$<TARGET_PROPERTY:${upper},TVC_FOLDER_INCLUDE_DIRS>")
    endforeach()
    # talvostudio is the program's own code, split from its entry: the program and the tests
    # call into every folder of it, so it exports all its symbols.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
    # A section per function, so that the program's link can lay the functions its start runs
    # side by side (main/CMakeLists.txt).
    target_compile_options(${target} PRIVATE -ffunction-sections)
    set_property(GLOBAL APPEND PROPERTY TVC_STUDIO_FOLDERS ${target})
endfunction()

# tvc_studio_folder_include(<target> <directory>)
# A directory of the folder's own headers: it reaches the folders that list the folder, and the
# folders that name the folder UPWARD.
function(tvc_studio_folder_include target directory)
    target_include_directories(${target} PUBLIC "${directory}")
    set_property(TARGET ${target} APPEND PROPERTY TVC_FOLDER_INCLUDE_DIRS "${directory}")
endfunction()
