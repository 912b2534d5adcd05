# Makes the free music library's songs with ffmpeg: sine tones with their ID3 title and artist,
# one file per cut. Run as cmake -DFFMPEG=<ffmpeg> -DOUT=<folder> -P make-songs.cmake.
# Each entry: file stem|title|artist|frequency|full length|cuts (15, 30, 60 s, comma-separated) it also has.
cmake_minimum_required(VERSION 3.20)
set(songs
    "morning-tide|Morning Tide|Talvo Sound|330|60|15,30"
    "amber-field|Amber Field|Talvo Sound|392|45|"
    "zephyr-run|Zephyr Run|Northline|523|75|15,30,60"
    "city-lights|City Lights|Northline|440|40|15")
file(MAKE_DIRECTORY "${OUT}")
foreach(song IN LISTS songs)
    string(REPLACE "|" ";" fields "${song}")
    list(GET fields 0 stem)
    list(GET fields 1 title)
    list(GET fields 2 artist)
    list(GET fields 3 frequency)
    list(GET fields 4 length)
    list(GET fields 5 cuts)
    string(REPLACE "," ";" cuts "${cuts}")
    foreach(cut IN ITEMS full ${cuts})
        if(cut STREQUAL "full")
            set(seconds ${length})
        else()
            set(seconds ${cut})
        endif()
        execute_process(
            COMMAND "${FFMPEG}" -y -loglevel error -f lavfi -i "sine=frequency=${frequency}:duration=${seconds}"
                    -ac 1 -ar 22050 -c:a libmp3lame -b:a 32k -id3v2_version 3
                    -metadata "title=${title}" -metadata "artist=${artist}" "${OUT}/${stem}-${cut}.mp3"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "ffmpeg could not make ${stem}-${cut}.mp3")
        endif()
    endforeach()
endforeach()
file(TOUCH "${OUT}/songs.stamp")
