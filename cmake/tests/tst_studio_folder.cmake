# Builds the fixture tree (studio-folder/: low, mid and high, in that order of building) once per
# case and checks that it builds, fails to compile on the named header, or is refused at
# configure time with the given message.
cmake_minimum_required(VERSION 3.25)

# case, what the folders do (see studio-folder/CMakeLists.txt), expected outcome, text
set(cases
    "plain|builds|"
    "upward-declared|builds|"
    "upward-undeclared|fails|high.h: No such file or directory"
    "below-not-listed|fails|low.h: No such file or directory"
    "below-public|builds|"
    "uses-upward|refused|studio_low uses studio_high, which is not below it")

set(failures "")
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 expected)
    list(GET fields 2 text)
    set(dir "${WORK}/${name}")
    file(REMOVE_RECURSE "${dir}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${FIXTURE}" -B "${dir}" -G "${GENERATOR}"
                            -DCMAKE_CXX_COMPILER=${CXX} -DTVC_CMAKE_DIR=${TVC_CMAKE_DIR} -DTVC_CASE=${name}
                    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(outcome refused)
    if(configured EQUAL 0)
        execute_process(COMMAND ${CMAKE_COMMAND} --build "${dir}"
                        RESULT_VARIABLE built OUTPUT_VARIABLE buildOut ERROR_VARIABLE buildErr)
        string(APPEND out "${buildOut}")
        string(APPEND err "${buildErr}")
        if(built EQUAL 0)
            set(outcome builds)
        else()
            set(outcome fails)
        endif()
    endif()
    set(ok TRUE)
    if(NOT outcome STREQUAL expected)
        set(ok FALSE)
    elseif(text)
        string(FIND "${out}${err}" "${text}" found)
        if(found EQUAL -1)
            set(ok FALSE)
        endif()
    endif()
    if(ok)
        message(STATUS "${name}: ${outcome}")
        file(REMOVE_RECURSE "${dir}")
    else()
        message(STATUS "${name}: ${outcome}, expected ${expected} ${text}\n${out}\n${err}")
        list(APPEND failures ${name})
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "cases that went otherwise: ${failures}")
endif()
