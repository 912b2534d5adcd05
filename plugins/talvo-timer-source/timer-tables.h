#pragma once
// The timer's tables: the colours of the round and flip templates (A) and of the message template
// (B, its first rows gradients), and the end sounds. Built once, at their first use, with the
// module texts of that moment.

#include <QString>
#include <QVector>

#include <stdint.h>

struct timer_colour {
    QString name;   // "color_" and the row
    QString image;  // the swatch picture (a resource of the program)
    QString colour; // one colour, or colours joined by commas
};

struct timer_sound {
    QString text; // the display text
    QString file; // what "listen_list" stores; empty: no sound
};

const QVector<timer_colour> &timer_colours_a();
const QVector<timer_colour> &timer_colours_b();
const QVector<timer_sound> &timer_sounds();

// The colour of the row; empty for a row outside the table (settings from a file may hold any).
QString timer_colour_at(const QVector<timer_colour> &table, int64_t row);
