# Makes the beauty catalogue's packages: per built-in preset n a zip "beauty_preset_<n>.zip" that
# unpacks into one folder "beauty_preset_<n>/" with the preset file "beauty_preset_<n>.json" and
# its icons in "thumb x3/". Run as cmake -DFFMPEG=<ffmpeg> -DPICTURES=<make-beauty-pictures.cmake>
# -DPRESETS=<folder of 1.json ...> -DOUT=<folder> -P make-beauty-packages.cmake.
cmake_minimum_required(VERSION 3.20)
set(work "${OUT}/work")
file(REMOVE_RECURSE "${work}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DFFMPEG=${FFMPEG} -DOUT=${work}/pictures -P "${PICTURES}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the beauty pictures could not be made")
endif()
foreach(n 1 2 3)
    set(base "beauty_preset_${n}")
    file(MAKE_DIRECTORY "${work}/${base}/thumb x3")
    file(COPY_FILE "${PRESETS}/${n}.json" "${work}/${base}/${base}.json")
    file(GLOB icons "${work}/pictures/image/beauty_${n}/*.png")
    file(COPY ${icons} DESTINATION "${work}/${base}/thumb x3")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT}/${base}.zip" --format=zip "${base}"
                    WORKING_DIRECTORY "${work}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not pack ${base}.zip")
    endif()
endforeach()
file(REMOVE_RECURSE "${work}")
file(TOUCH "${OUT}/packages.stamp")
