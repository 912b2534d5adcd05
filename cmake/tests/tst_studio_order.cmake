# The order check (cmake/check-studio-order.cmake): the studio's own main/ passes it, and small
# trees written here pass or fail it case by case.
cmake_minimum_required(VERSION 3.25)

set(failures "")

function(run_check main limit)
    execute_process(COMMAND ${CMAKE_COMMAND} -DMAIN=${main} -DLIMIT=${limit} -P "${CHECK}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(rc "${rc}" PARENT_SCOPE)
    set(out "${out}${err}" PARENT_SCOPE)
endfunction()

# The studio's own main/ at its limit (the check's default); the same tree's folder lists with
# one UPWARD name more fail it.
set(studio_limit 5)
run_check("${MAIN}" ${studio_limit})
if(NOT rc EQUAL 0)
    string(APPEND failures "the studio's main/:\n${out}\n")
endif()
set(tree "${WORK}/studio-one-more")
file(REMOVE_RECURSE "${tree}")
file(GLOB_RECURSE studio_lists RELATIVE "${MAIN}" "${MAIN}/CMakeLists.txt")
foreach(list_file IN LISTS studio_lists)
    configure_file("${MAIN}/${list_file}" "${tree}/${list_file}" COPYONLY)
endforeach()
file(READ "${tree}/widgets/CMakeLists.txt" widgets_list)
string(REPLACE "tvc_studio_folder(studio_widgets\n"
       "tvc_studio_folder(studio_widgets\n    # One more.\n    UPWARD studio_window\n" widgets_list "${widgets_list}")
file(WRITE "${tree}/widgets/CMakeLists.txt" "${widgets_list}")
math(EXPR one_more "${studio_limit} + 1")
run_check("${tree}" ${studio_limit})
string(FIND "${out}" "${one_more} UPWARD names, more than ${studio_limit}" at)
if(rc EQUAL 0 OR at EQUAL -1)
    string(APPEND failures "the studio's main/ with one UPWARD name more: passes or says otherwise\n${out}\n")
endif()

# A tree of two folders below the main window, low and mid; low names its UPWARD folders.
# case | low's UPWARD lines (\n between) | a file and its line (path:text) | expected | text
set(reason "    # The reason.\n")
set(cases
    "two-names|${reason}    UPWARD studio_a\n${reason}           studio_b)||passes|"
    "over-limit|${reason}    UPWARD studio_a\n${reason}           studio_b\n${reason}           studio_c)||fails|3 UPWARD names, more than 2"
    "no-reason|    UPWARD studio_a)||fails|UPWARD studio_a has no reason"
    "two-on-a-line|${reason}    UPWARD studio_a studio_b)||fails|one UPWARD name a line"
    "low-include|${reason}    UPWARD studio_a)|mid/Mid.cpp:#include \"TVCBasic.h\"|fails|mid/Mid.cpp: includes TVCBasic.h"
    "low-include-path|${reason}    UPWARD studio_a)|low/sub/Low.h:#  include <window/TVCBasic.h>|fails|low/sub/Low.h: includes TVCBasic.h"
    "test-include|${reason}    UPWARD studio_a)|mid/tests/tst_mid.cpp:#include \"TVCBasic.h\"|passes|"
    "high-include|${reason}    UPWARD studio_a)|high/High.cpp:#include \"TVCBasic.h\"|passes|"
    "other-header|${reason}    UPWARD studio_a)|low/Low.cpp:#include \"TVCBasicMetaTypes.h\"|passes|")

foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 upward)
    list(GET fields 2 extra)
    list(GET fields 3 expected)
    list(GET fields 4 text)
    string(REPLACE "\\n" "\n" upward "${upward}")
    set(tree "${WORK}/${name}")
    file(REMOVE_RECURSE "${tree}")
    file(WRITE "${tree}/CMakeLists.txt"
         "add_subdirectory(low)\nadd_subdirectory(mid)\n# ---- the main window\nadd_subdirectory(window)\nadd_subdirectory(high)\n")
    file(WRITE "${tree}/low/CMakeLists.txt"
         "tvc_studio_folder(studio_low\n    USES Qt5::Core studio_core\n${upward}\n")
    file(WRITE "${tree}/mid/CMakeLists.txt" "tvc_studio_folder(studio_mid USES studio_low)\n")
    file(WRITE "${tree}/low/Low.cpp" "#include \"Low.h\"\n")
    file(WRITE "${tree}/mid/Mid.cpp" "#include \"Mid.h\"\n")
    file(WRITE "${tree}/window/TVCBasic.cpp" "#include \"TVCBasic.h\"\n")
    if(NOT extra STREQUAL "")
        string(FIND "${extra}" ":" colon)
        string(SUBSTRING "${extra}" 0 ${colon} path)
        math(EXPR colon "${colon} + 1")
        string(SUBSTRING "${extra}" ${colon} -1 line)
        file(WRITE "${tree}/${path}" "${line}\n")
    endif()
    run_check("${tree}" 2)
    set(outcome fails)
    if(rc EQUAL 0)
        set(outcome passes)
    endif()
    if(NOT outcome STREQUAL expected)
        string(APPEND failures "${name}: ${outcome}, expected ${expected}\n${out}\n")
    elseif(NOT text STREQUAL "")
        string(FIND "${out}" "${text}" at)
        if(at EQUAL -1)
            string(APPEND failures "${name}: the output lacks \"${text}\"\n${out}\n")
        endif()
    endif()
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
