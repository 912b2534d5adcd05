/*
 * Holds the fixed rows behind the timer's colour and sound choices. Each list is a function-local
 * static, built by its accessor's first call and handed out by const reference, so later calls
 * cost nothing and the reference stays valid while the program runs. Colour rows go through one
 * helper that names them by position, while the sound rows take their display texts from the
 * module's translations. A stored row number is turned into a colour by the bounds-checked lookup
 * at the end.
 */
#include "timer-tables.h"

#include "tvc-module-frame.h"

namespace {

// Turns pairs of picture file and colour into rows. The name comes from the position, so inserting
// or moving a row renames those after it.
QVector<timer_colour> table(const std::initializer_list<std::pair<const char *, const char *>> &rows)
{
    QVector<timer_colour> result;
    for (const auto &[image, colour] : rows) {
        // The size is read before the append, so it equals the index of the new row: the first
        // becomes "color_0".
        result.append({QStringLiteral("color_%1").arg(result.size()),
                       QStringLiteral(":/images/timer-source/") + QString::fromLatin1(image), QString::fromLatin1(colour)});
    }
    return result;
}

} // namespace

const QVector<timer_colour> &timer_colours_a()
{
    static const QVector<timer_colour> rows = table({
        {"img-audiov-color-03.svg", "#06f7d8"}, {"img-audiov-color-04.svg", "#01a5f7"},
        {"img-audiov-color-05.svg", "#3c5fff"}, {"img-widget-color-01.svg", "#6fd96f"},
        {"img-widget-color-04.svg", "#ff4d4d"}, {"img-audiov-color-11.svg", "#f61365"},
        {"img-audiov-color-12.svg", "#fc40ac"}, {"img-audiov-color-13.svg", "#db06f6"},
        {"img-audiov-color-06.svg", "#6940fc"}, {"img-widget-color-03.svg", "#293f70"},
        {"img-widget-color-02.svg", "#009991"}, {"img-audiov-color-02.svg", "#000000"},
        {"img-audiov-color-01.svg", "#FFFFFF"},
    });
    return rows;
}

const QVector<timer_colour> &timer_colours_b()
{
    // The first four rows join several colours with commas. Row numbers differ between the two
    // tables: "#06f7d8" is row 4 here and row 0 in the other one.
    static const QVector<timer_colour> rows = table({
        {"img-widget-color-05.svg", "#F662A5,#7026FD"},
        {"img-widget-color-06.svg", "#DF83CF,#B385E0,#A084EB,#9691E5,#80C5EE"},
        {"img-widget-color-07.svg", "#4E7CD4,#5677D5,#5578D5,#4891CD,#33AFBA,#2FBFBA"},
        {"img-widget-color-08.svg", "#7AFCA5,#ADDE5E,#F7CB55"},
        {"img-audiov-color-03.svg", "#06f7d8"}, {"img-audiov-color-04.svg", "#01a5f7"},
        {"img-audiov-color-05.svg", "#3c5fff"}, {"img-audiov-color-11.svg", "#f61365"},
        {"img-audiov-color-12.svg", "#fc40ac"}, {"img-audiov-color-13.svg", "#db06f6"},
        {"img-audiov-color-06.svg", "#6940fc"}, {"img-audiov-color-02.svg", "#000000"},
        {"img-audiov-color-01.svg", "#FFFFFF"},
    });
    return rows;
}

const QVector<timer_sound> &timer_sounds()
{
    // The lambda runs once, so the texts keep the language of the first call.
    static const QVector<timer_sound> rows = [] {
        const std::pair<const char *, const char *> entries[] = {
            {"timer.no.sound.effect", ""},       {"timer.classic", "1_Classic.wav"},
            {"timer.digital", "2_Digital.wav"},   {"timer.buzzer", "3_Buzzer.wav"},
            {"timer.button", "4_Button.wav"},     {"timer.clapping", "5_Clapping.wav"},
            {"timer.dog", "6_Dog.wav"},           {"timer.doorbell", "7_Doorbell.wav"},
            {"timer.organ", "8_Organ.wav"},       {"timer.magic.wand", "9_Magic Wand.wav"},
            {"timer.music.box", "10_Music Box.wav"}, {"timer.piano", "11_Piano.wav"},
            {"timer.ta-da", "12_Ta-da.wav"},      {"timer.wave", "13_Wave.wav"},
        };
        QVector<timer_sound> result;
        for (const auto &[key, file] : entries)
            result.append({QString::fromUtf8(tvc::plugin::text(key)), QString::fromLatin1(file)});
        return result;
    }();
    return rows;
}

QString timer_colour_at(const QVector<timer_colour> &table, int64_t row)
{
    // The range is checked on the full 64-bit value before it is narrowed to int. Both tables have
    // 13 rows, so -1 and 13 give an empty string.
    return row >= 0 && row < table.size() ? table[int(row)].colour : QString();
}
