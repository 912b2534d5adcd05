# Makes the built-in beauty pictures with ffmpeg: per preset row the icon of the preset (column 0)
# and of its three custom presets (columns 1 to 3), a face drawn in the preset's shape, and the
# take-photo dialog's face-position mask. Run as
# cmake -DFFMPEG=<ffmpeg> -DOUT=<beauty data folder> [-DSTAMP=<file>] -P make-beauty-pictures.cmake.
cmake_minimum_required(VERSION 3.20)
# Row folder|face half width|face half height (pixels of a 132 px icon), in the order of 1.json ...
set(rows "beauty_1|40|52" "beauty_2|46|50" "beauty_3|52|48")
# Background disc of columns 0 to 3 (r,g,b).
set(columns "86,88,100" "232,110,120" "96,170,232" "120,200,140")

function(make_png out size expression_r expression_g expression_b expression_a)
    execute_process(
        COMMAND "${FFMPEG}" -y -loglevel error -f lavfi -i "color=c=black:s=${size},format=rgba"
                -vf "geq=r='${expression_r}':g='${expression_g}':b='${expression_b}':a='${expression_a}'"
                -frames:v 1 "${out}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make ${out}")
    endif()
endfunction()

foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 folder)
    list(GET fields 1 ax)
    list(GET fields 2 ay)
    file(MAKE_DIRECTORY "${OUT}/image/${folder}")
    set(face "lt(pow((X-66)/${ax}\\,2)+pow((Y-70)/${ay}\\,2)\\,1)")
    set(feature "gt(lt(hypot(X-50\\,Y-62)\\,6)+lt(hypot(X-82\\,Y-62)\\,6)+lt(abs(Y-94)\\,3)*lt(abs(X-66)\\,13)\\,0)")
    set(disc "lt(hypot(X-66\\,Y-66)\\,64)")
    set(column 0)
    foreach(colour IN LISTS columns)
        string(REPLACE "," ";" rgb "${colour}")
        list(GET rgb 0 r)
        list(GET rgb 1 g)
        list(GET rgb 2 b)
        make_png("${OUT}/image/${folder}/icon_${column}@3x.png" 132x132
            "if(${face}\\,if(${feature}\\,70\\,246)\\,if(${disc}\\,${r}\\,0))"
            "if(${face}\\,if(${feature}\\,50\\,214)\\,if(${disc}\\,${g}\\,0))"
            "if(${face}\\,if(${feature}\\,50\\,190)\\,if(${disc}\\,${b}\\,0))"
            "if(${face}+${disc}\\,255\\,0)")
        math(EXPR column "${column} + 1")
    endforeach()
endforeach()

# The mask: the preview darkened around an oval where the face belongs, the oval outlined.
set(d "(pow((X-320)/118\\,2)+pow((Y-176)/150\\,2))")
make_png("${OUT}/face_detection_mask.png" 640x360
    "if(lt(${d}\\,1)\\,255\\,0)" "if(lt(${d}\\,1)\\,255\\,0)" "if(lt(${d}\\,1)\\,255\\,0)"
    "if(lt(${d}\\,1)\\,if(gt(${d}\\,0.94)\\,230\\,0)\\,150)")
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
