# Shared build rules of the tree.

# Warnings are fixed, not silenced.
add_compile_options(-Wall -Wextra)
# __FILE__ (the file of every log line) is relative to the tree, not a path of the build machine;
# also when a compiler cache hands the compiler source paths relative to the build folder.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
file(RELATIVE_PATH tvc_source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" tvc_source_from_build "${tvc_source_from_build}")
if(tvc_source_from_build)
    add_compile_options("-fmacro-prefix-map=${tvc_source_from_build}/=")
endif()
if(TVC_FUZZING)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TVC_FUZZING needs clang (CC=clang-14 CXX=clang++-14)")
    endif()
    add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer
                        # the browser plug-in is loaded by name: its classes have no type information here
                        -fno-sanitize=vptr
                        -fno-sanitize-recover=undefined)
    # The sanitizer runtimes live in the programs, so the shared libraries leave them unresolved.
    add_link_options(-fsanitize=address,undefined)
else()
    # A shared library must resolve every symbol it uses.
    add_link_options("LINKER:--no-undefined")
endif()
# GCC trees of their own (scripts/sanitize.sh) where everything, tests included, runs under
# AddressSanitizer and UndefinedBehaviorSanitizer (ON) or ThreadSanitizer (thread); never the main tree.
if(TVC_SANITIZE AND TVC_FUZZING)
    message(FATAL_ERROR "TVC_SANITIZE and TVC_FUZZING are separate trees")
endif()
if(TVC_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # Every program and library made after this links it first, so that its calls come before
    # Qt Core's and the C library's: it makes the locks seen that the sanitizer does not intercept
    # (QMutex, pthread_mutex_clocklock; tests/support/tsan).
    add_library(tvc-tsan-locks SHARED "${CMAKE_SOURCE_DIR}/tests/support/tsan/tsan-locks.cpp")
    set_target_properties(tvc-tsan-locks PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(tvc-tsan-locks PRIVATE Qt5::Core dl)
    target_link_options(tvc-tsan-locks PRIVATE
        "LINKER:--version-script=${CMAKE_SOURCE_DIR}/tests/support/tsan/tsan-locks.map")
    set_property(TARGET tvc-tsan-locks APPEND PROPERTY LINK_DEPENDS
        "${CMAKE_SOURCE_DIR}/tests/support/tsan/tsan-locks.map")
    link_libraries(tvc-tsan-locks)
    # Named before the objects too, so that it also comes before the libraries a target names
    # itself (libobs) in the order the dynamic linker looks symbols up.
    add_link_options("$<TARGET_FILE:tvc-tsan-locks>")
elseif(TVC_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        # the browser plug-in is loaded by name: its classes have no type information here
                        -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined)
endif()

# tvc_add_tests([OWNER <name>] LIBS <targets...>)
# Every tst_*.cpp beside the calling CMakeLists.txt becomes one test program and one ctest test,
# named <owner>_<file>; the owner is the folder above tests/ unless given.
# Widgets run offscreen; each program makes its own temporary HOME (tests/support).
function(tvc_add_tests)
    cmake_parse_arguments(ARG "" "OWNER" "LIBS;SOURCES" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    set(owner "${ARG_OWNER}")
    if(NOT owner)
        get_filename_component(owner "${CMAKE_CURRENT_SOURCE_DIR}/.." ABSOLUTE)
        get_filename_component(owner "${owner}" NAME)
    endif()
    foreach(src IN LISTS tests)
        get_filename_component(name "${src}" NAME_WE)
        set(target "${owner}_${name}")
        add_executable(${target} "${src}" ${ARG_SOURCES})
        target_link_libraries(${target} PRIVATE tvctestsupport Qt5::Test ${ARG_LIBS})
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
        add_test(NAME ${target} COMMAND ${target})
        # A failed check fails the test even when the program's own exit path ends it with 0 (the
        # studio's exit watchdog does, when a dialog holds up the window's teardown).
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            TIMEOUT 120
            FAIL_REGULAR_EXPRESSION "FAIL!  : "
            LABELS "${owner}")
    endforeach()
endfunction()
