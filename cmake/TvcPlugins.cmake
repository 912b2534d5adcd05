# The studio's own libobs plug-ins (plugins/, main/frontend-plugins/): their folders in the build
# and the rule that builds one.

set(TVC_PLUGIN_DIR "${CMAKE_BINARY_DIR}/bin/talvo-plugins")
set(TVC_PLUGIN_DATA_DIR "${CMAKE_BINARY_DIR}/bin/data/talvo-plugins")

# Libraries made only for tests go to a plug-in folder of the tests, which the studio never loads.
set(TVC_TEST_PLUGIN_DIR "${CMAKE_BINARY_DIR}/tests/talvo-plugins")
set(TVC_TEST_PLUGIN_DATA_DIR "${CMAKE_BINARY_DIR}/tests/data/talvo-plugins")

# tvc_add_plugin(<library> [TEST] SOURCES <files...> [LIBS <targets...>])
# The module <library>.so with the shared module frame; the folder's data/ becomes its data.
function(tvc_add_plugin name)
    cmake_parse_arguments(ARG "TEST" "" "SOURCES;LIBS" ${ARGN})
    set(bin_dir "${TVC_PLUGIN_DIR}")
    set(data_dir "${TVC_PLUGIN_DATA_DIR}")
    if(ARG_TEST)
        set(bin_dir "${TVC_TEST_PLUGIN_DIR}")
        set(data_dir "${TVC_TEST_PLUGIN_DATA_DIR}")
    endif()
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${bin_dir}")
    target_link_libraries(${name} PRIVATE tvc-module-frame obs-ext OBS::libobs ${ARG_LIBS})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/data")
        file(GLOB_RECURSE data_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/data/*")
        # A changed data file alone makes the copy again (the module need not change).
        set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}-data.stamp")
        add_custom_command(OUTPUT "${stamp}"
            COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_CURRENT_SOURCE_DIR}/data"
                    "${data_dir}/${name}"
            COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
            DEPENDS ${data_files}
            COMMENT "data of ${name}")
        add_custom_target(${name}-data ALL DEPENDS "${stamp}")
        add_dependencies(${name} ${name}-data)
    endif()
endfunction()
