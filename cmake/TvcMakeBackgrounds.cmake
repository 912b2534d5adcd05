# Makes the virtual-background catalogue's items with ffmpeg: per item a zip archive of its
# background (and foreground) files and a thumbnail, and the catalogue virtual_bg.json whose
# addresses start with BASE. Run as
#   cmake -DFFMPEG=<ffmpeg> -DOUT=<folder> -DBASE=<address prefix> -P TvcMakeBackgrounds.cmake
# Each entry: group|itemId|title|type|version|lavfi source of the background|foreground (yes/no).
cmake_minimum_required(VERSION 3.20)
set(items
    "TALVO|talvo_aurora|Aurora|motion|1|gradients=s=640x360:c0=0x1a2a6c:c1=0x2ab7ca:speed=0.05:r=15|no"
    "TALVO|talvo_studio|Studio|static|1|gradients=s=1280x720:c0=0x303840:c1=0xa0a8b0:seed=7|no"
    "TALVO|talvo_window|Window|motion|1|life=s=640x360:mold=10:r=15:ratio=0.1:death_color=#203040:life_color=#d0a070|yes"
    "FREE|free_sunset|Sunset|static|1|gradients=s=1280x720:c0=0xff7e40:c1=0x5b2a86:seed=3|no"
    "FREE|free_waves|Waves|motion|1|life=s=640x360:mold=10:r=15:ratio=0.1:death_color=#204060:life_color=#70a0d0|no")
file(MAKE_DIRECTORY "${OUT}")

function(run_ffmpeg)
    execute_process(COMMAND "${FFMPEG}" -y -hide_banner -loglevel error ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make ${ARGN}")
    endif()
endfunction()

set(talvo_json "")
set(free_json "")
foreach(entry IN LISTS items)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 group)
    list(GET fields 1 id)
    list(GET fields 2 title)
    list(GET fields 3 type)
    list(GET fields 4 version)
    list(GET fields 5 source)
    list(GET fields 6 foreground)
    set(work "${OUT}/${id}.work")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    set(files background_static.png)
    run_ffmpeg(-f lavfi -i "${source}" -frames:v 1 "${work}/background_static.png")
    if(type STREQUAL "motion")
        run_ffmpeg(-f lavfi -i "${source}" -t 2 -c:v libx264 -crf 32 -pix_fmt yuv420p "${work}/background_motion.mp4")
        list(APPEND files background_motion.mp4)
    endif()
    if(foreground)
        # A frame around the picture: transparent inside, a still and a moving one.
        set(frame "color=c=0x00000000:s=640x360:r=15,format=rgba,drawbox=x=0:y=0:w=640:h=360:t=24:c=0xf0c040@1")
        run_ffmpeg(-f lavfi -i "${frame}" -frames:v 1 "${work}/foreground_static.png")
        run_ffmpeg(-f lavfi -i "${frame}" -t 2 -c:v libx264 -crf 32 -pix_fmt yuv420p "${work}/foreground_motion.mp4")
        list(APPEND files foreground_static.png foreground_motion.mp4)
    endif()
    run_ffmpeg(-i "${work}/background_static.png" -vf "scale=320:180" "${OUT}/${id}_thumbnail.png")
    file(REMOVE "${OUT}/${id}.zip")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUT}/${id}.zip" --format=zip ${files}
                    WORKING_DIRECTORY "${work}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot pack ${id}.zip")
    endif()
    file(REMOVE_RECURSE "${work}")
    set(item "{\"itemId\": \"${id}\", \"title\": \"${title}\", \"type\": \"${type}\", \"version\": ${version}, \"resourceUrl\": \"${BASE}${id}.zip\", \"thumbnailUrl\": \"${BASE}${id}_thumbnail.png\"}")
    if(group STREQUAL "TALVO")
        list(APPEND talvo_json "${item}")
    else()
        list(APPEND free_json "${item}")
    endif()
endforeach()
list(JOIN talvo_json ",\n        " talvo_items)
list(JOIN free_json ",\n        " free_items)
file(WRITE "${OUT}/virtual_bg.json" "{\n  \"group\": [\n    {\"groupId\": \"TALVO\", \"items\": [\n        ${talvo_items}\n    ]},\n    {\"groupId\": \"FREE\", \"items\": [\n        ${free_items}\n    ]}\n  ]\n}\n")
file(TOUCH "${OUT}/backgrounds.stamp")
