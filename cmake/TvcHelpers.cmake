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
    # lld links the several hundred test programs with debug info in a fraction of ld.bfd's time.
    # The product's libraries and other programs keep the system's linker: lld's layout of them
    # mapped about 2 MiB more at the studio's first show, at the same start-up time. The studio's
    # program is linked by lld, which lays the functions its start runs side by side
    # (main/CMakeLists.txt).
    set(TVC_TEST_LINK_OPTIONS -fuse-ld=lld)
endif()
# GCC trees of their own (scripts/sanitize.sh) where everything, tests included, runs under
# AddressSanitizer and UndefinedBehaviorSanitizer (ON) or ThreadSanitizer (thread); never the main tree.
if(TVC_SANITIZE AND TVC_FUZZING)
    message(FATAL_ERROR "TVC_SANITIZE and TVC_FUZZING are separate trees")
endif()
if(TVC_SANITIZE)
    # Modules stay mapped after dlclose (tests/support/sanitize), so that every frame and block of
    # a report has its module's symbols at the end of the process.
    add_library(tvc-keep-modules SHARED "${CMAKE_SOURCE_DIR}/tests/support/sanitize/keep-modules.c")
    set_target_properties(tvc-keep-modules PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(tvc-keep-modules PRIVATE dl)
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
    # QMetaCallEvent (a queued call's event) is declared in Qt Core's private headers.
    target_link_libraries(tvc-tsan-locks PRIVATE Qt5::CorePrivate)
    target_link_options(tvc-tsan-locks PRIVATE
        "LINKER:--version-script=${CMAKE_SOURCE_DIR}/tests/support/tsan/tsan-locks.map")
    set_property(TARGET tvc-tsan-locks APPEND PROPERTY LINK_DEPENDS
        "${CMAKE_SOURCE_DIR}/tests/support/tsan/tsan-locks.map")
    target_link_libraries(tvc-tsan-locks PRIVATE tvc-keep-modules)
    link_libraries(tvc-tsan-locks tvc-keep-modules)
    # Named before the objects too, so that it also comes before the libraries a target names
    # itself (libobs) in the order the dynamic linker looks symbols up.
    add_link_options("$<TARGET_FILE:tvc-tsan-locks>" "$<TARGET_FILE:tvc-keep-modules>")
elseif(TVC_SANITIZE)
    # An undefined behaviour ends the process at its first report, which fails its test.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
                        # the browser plug-in is loaded by name: its classes have no type information here
                        -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined)
    link_libraries(tvc-keep-modules)
    add_link_options("$<TARGET_FILE:tvc-keep-modules>")
endif()

# The test programs' own code (and their support library and shared header) compiles at a cheaper
# level than the product's -O2 -g, in about half the CPU: -Og keeps it plain to step through and
# -g1's line tables still name file and line in a backtrace. The product's sources that a test
# program compiles in keep the build type's flags.
set(TVC_TEST_CODE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og>" "$<$<CONFIG:RelWithDebInfo>:-g1>")
# What puts a product source of a test program back at the build type's level (later options win).
set(_tvc_product_code_options "$<$<CONFIG:RelWithDebInfo>:-O2>" "$<$<CONFIG:RelWithDebInfo>:-g>")

# tvc_check_test_entry(<sources...>)
# A test program enters through tvc::test::exec (tests/support/TestEnvironment.h: a private HOME,
# the exit watchdog); a source that starts Qt Test itself would run without them, so it is refused.
function(tvc_check_test_entry)
    foreach(src IN LISTS ARGN)
        get_filename_component(path "${src}" ABSOLUTE)
        if(NOT path MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS "${path}")
            continue()
        endif()
        file(STRINGS "${path}" own REGEX "QTEST_(GUILESS_|APPLESS_)?MAIN|QTest::qExec[ (]")
        if(own)
            message(FATAL_ERROR "${path} starts Qt Test itself; a test program enters through "
                                "TVC_TEST_MAIN, TVC_TEST_GUILESS_MAIN, TVC_TEST_APPLESS_MAIN or "
                                "tvc::test::exec (tests/support/TestEnvironment.h)")
        endif()
    endforeach()
endfunction()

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
    # Once the folder has set its test times, a program that stands still prints its stacks
    # before ctest ends it; under the sanitizers, which run a program several times slower, the
    # times scale too.
    get_property(scaled DIRECTORY PROPERTY TVC_TIMEOUTS_SCALED)
    if(NOT scaled)
        set_property(DIRECTORY PROPERTY TVC_TIMEOUTS_SCALED ON)
        cmake_language(DEFER CALL _tvc_scale_timeouts)
    endif()
    get_property(ordered DIRECTORY PROPERTY TVC_RESERVED_FIRST)
    if(NOT ordered)
        set_property(DIRECTORY PROPERTY TVC_RESERVED_FIRST ON)
        cmake_language(DEFER CALL _tvc_reserved_first_in_folder)
    endif()
    get_property(leveled DIRECTORY PROPERTY TVC_TEST_CODE_LEVELED)
    if(NOT leveled)
        set_property(DIRECTORY PROPERTY TVC_TEST_CODE_LEVELED ON)
        cmake_language(DEFER CALL _tvc_test_code_options)
    endif()
    foreach(src IN LISTS tests)
        get_filename_component(name "${src}" NAME_WE)
        set(target "${owner}_${name}")
        tvc_check_test_entry("${src}" ${ARG_SOURCES})
        add_executable(${target} "${src}" ${ARG_SOURCES})
        target_compile_options(${target} PRIVATE ${TVC_TEST_CODE_OPTIONS})
        target_link_options(${target} PRIVATE ${TVC_TEST_LINK_OPTIONS})
        set_property(DIRECTORY APPEND PROPERTY TVC_TEST_PROGRAMS ${target})
        target_link_libraries(${target} PRIVATE tvctestsupport Qt5::Test ${ARG_LIBS})
        # The shared precompiled header (tvc-test-pch); a program whose flags it does not fit (a
        # macro it tests defined otherwise) sets DISABLE_PRECOMPILE_HEADERS. Loading it takes about
        # two seconds, so the moc file, which a test program's own source mostly includes, leaves
        # it out.
        if(TARGET tvc-test-pch)
            set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM tvc-test-pch)
            set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
        add_test(NAME ${target} COMMAND ${target})
        # A failed check fails the test even when the program's own exit path ends it with 0, and
        # so does the studio's exit watchdog, which ends a teardown that hangs with 0 too.
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            TIMEOUT 120
            FAIL_REGULAR_EXPRESSION "FAIL!  : ;TALVO exit timeout;TALVO skip refused"
            LABELS "${owner}")
    endforeach()
endfunction()

# At the end of a folder of tests, once every source of its programs is known: a product source
# that a test program compiles in (outside the folder and its build) goes back to the build type's
# flags, and so leaves out the shared header, which was made at the test code's level.
function(_tvc_test_code_options)
    get_property(targets DIRECTORY PROPERTY TVC_TEST_PROGRAMS)
    set(done "")
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE)
            cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR "${path}" NORMALIZE in_tests)
            cmake_path(IS_PREFIX CMAKE_CURRENT_BINARY_DIR "${path}" NORMALIZE in_build)
            if(in_tests OR in_build OR path IN_LIST done)
                continue()
            endif()
            list(APPEND done "${path}")
            set_property(SOURCE "${path}" APPEND PROPERTY COMPILE_OPTIONS ${_tvc_product_code_options})
            set_property(SOURCE "${path}" PROPERTY SKIP_PRECOMPILE_HEADERS ON)
        endforeach()
    endforeach()
endfunction()

# tvc_path_definitions(<target> [PRIVATE] <NAME=value>...)
# target_compile_definitions(PRIVATE) for test programs, where a value that is a path of the build
# or the tree (absolute, or $<TARGET_FILE[_DIR]:...>) goes on the compile line relative to its top, as
# `Tree::Build,"bin/talvo-plugins"`, for tvc::test::treePath (tests/support/TestPaths.h) to find at run
# time: an absolute path there would make every other clone miss the compiler cache.
function(tvc_path_definitions target)
    set(definitions "")
    foreach(definition IN LISTS ARGN)
        if(definition STREQUAL "PRIVATE")
            continue()
        endif()
        if(NOT definition MATCHES "^([A-Za-z0-9_]+)=\"(.*)\"$")
            list(APPEND definitions "${definition}")
            continue()
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(path "${CMAKE_MATCH_2}")
        if(path MATCHES "^\\$<TARGET_FILE(_DIR)?:")
            list(APPEND definitions
                 "${name}=::tvc::test::Tree::Build,\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\"")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${path}")
            list(APPEND definitions "${definition}")
            continue()
        endif()
        # The build may lie inside the tree: it is tried first.
        cmake_path(NORMAL_PATH path OUTPUT_VARIABLE normal)
        set(tree "")
        foreach(candidate IN ITEMS Build Source)
            if(candidate STREQUAL "Build")
                set(top "${CMAKE_BINARY_DIR}")
            else()
                set(top "${CMAKE_SOURCE_DIR}")
            endif()
            cmake_path(IS_PREFIX top "${normal}" NORMALIZE inside)
            if(inside)
                set(tree "${candidate}")
                file(RELATIVE_PATH relative "${top}" "${normal}")
                break()
            endif()
        endforeach()
        if(NOT tree)
            list(APPEND definitions "${definition}")
            continue()
        endif()
        # A folder named with its slash keeps it (values are joined to file names in the code).
        if(path MATCHES "/$" AND NOT relative MATCHES "/$" AND NOT relative STREQUAL "")
            string(APPEND relative "/")
        endif()
        list(APPEND definitions "${name}=::tvc::test::Tree::${tree},\"${relative}\"")
    endforeach()
    target_compile_definitions(${target} PRIVATE ${definitions})
    target_link_libraries(${target} PRIVATE tvc-test-paths)
endfunction()

set(TVC_SANITIZE_TIMEOUT_FACTOR 3 CACHE STRING "How much longer a test may run in a sanitizer tree")
function(_tvc_scale_timeouts)
    set(factor 1)
    if(TVC_SANITIZE)
        set(factor ${TVC_SANITIZE_TIMEOUT_FACTOR})
    endif()
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT timeout)
        if(timeout)
            math(EXPR timeout "${timeout} * ${factor}")
            set_property(TEST ${test} PROPERTY TIMEOUT ${timeout})
            # Qt Test's own limit per function (5 minutes) follows, a sixth below the test's, so
            # that a function that stands still prints its threads' stacks before ctest ends it.
            math(EXPR function_ms "${timeout} * 1000 * 5 / 6")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_ms}")
            # Where Qt Test does not watch (initTestCase, cleanupTestCase), tvc::test::exec prints
            # the stacks a twelfth before ctest's end.
            math(EXPR stacks_s "${timeout} * 11 / 12")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TVC_TEST_STACKS_AFTER=${stacks_s}")
        endif()
    endforeach()
endfunction()

# tvc_split_test(<test> <part> <functions...> [PART <part> <functions...>]...)
# Runs the named functions of a long test program as ctest tests of their own, <test>_<part>, so
# that they run beside each other; <test> runs the program's other functions (TVC_TEST_EXCLUDE,
# read by tvc::test::exec). The parts get the test's properties as they stand at the end of the
# calling folder, so the call may come before them.
function(tvc_split_test test)
    # The program must leave out what TVC_TEST_EXCLUDE names, or the parts would run twice.
    get_target_property(sources ${test} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "tst_[^/]*\\.cpp$")
            file(READ "${source}" text)
            if(text MATCHES "QTest::qExec\\(" AND NOT text MATCHES "tvc::test::exec\\(")
                message(FATAL_ERROR "tvc_split_test(${test}): ${source} runs QTest::qExec, not tvc::test::exec")
            endif()
        endif()
    endforeach()
    set(parts "")
    set(part "")
    set(excluded "")
    foreach(arg IN LISTS ARGN)
        if(arg STREQUAL "PART")
            set(part "")
        elseif(part STREQUAL "")
            set(part "${arg}")
            list(APPEND parts "${part}")
        else()
            list(APPEND functions_${part} "${arg}")
            list(APPEND excluded "${arg}")
        endif()
    endforeach()
    foreach(part IN LISTS parts)
        if(NOT functions_${part})
            message(FATAL_ERROR "tvc_split_test(${test}): the part ${part} names no function")
        endif()
        add_test(NAME ${test}_${part} COMMAND ${test} ${functions_${part}})
    endforeach()
    string(JOIN " " excluded ${excluded})
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL _tvc_split_test_finish [[${test}]] [[${parts}]] [[${excluded}]])")
endfunction()

function(_tvc_split_test_finish test parts excluded)
    foreach(property IN ITEMS ENVIRONMENT TIMEOUT LABELS PROCESSORS RUN_SERIAL RESOURCE_LOCK
                              FAIL_REGULAR_EXPRESSION SKIP_RETURN_CODE WORKING_DIRECTORY)
        get_test_property(${test} ${property} value)
        if(NOT value STREQUAL "NOTFOUND")
            foreach(part IN LISTS parts)
                set_property(TEST ${test}_${part} PROPERTY ${property} "${value}")
            endforeach()
        endif()
    endforeach()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TVC_TEST_EXCLUDE=${excluded}")
    foreach(part IN LISTS parts)
        _tvc_reserved_first(${test}_${part})
    endforeach()
endfunction()

# A test that holds several of ctest's job slots (PROCESSORS) starts only when that many are free
# at once. While single-slot tests are left, each slot that frees goes to one of them, so such
# tests waited until all others had started and then ran last, a few at a time. They start first
# instead: their COST lies above any test's seconds, the longest of them (tvc_test_costs) first.
function(_tvc_reserved_first test)
    get_test_property(${test} PROCESSORS processors)
    if(NOT processors GREATER 1)
        return()
    endif()
    set(seconds 0)
    list(FIND tvc_test_costs "${test}" at)
    if(at GREATER -1)
        math(EXPR at "${at} + 1")
        list(GET tvc_test_costs ${at} seconds)
    endif()
    math(EXPR cost "10000 + ${seconds}")
    set_property(TEST ${test} PROPERTY COST ${cost})
endfunction()

function(_tvc_reserved_first_in_folder)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        _tvc_reserved_first(${test})
    endforeach()
endfunction()
