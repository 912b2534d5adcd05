// Writes the timer's thirteen end sounds into a folder, each a short phrase of tones: 48 kHz,
// stereo, 16-bit WAV. Run at build time: timer-sounds <folder>.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Used for the sample times as well as the WAV header, so pitch and length stay right if it
// changes.
constexpr int kRate = 48000;

// One tone or rest of a phrase. A partial of 0 gives a pure sine.
struct Note {
    double frequency; // 0: a rest
    double seconds;
    double partial;   // strength of the second harmonic
};

// A decay of 0 holds the notes at full level; 20 makes them die away within a fraction of a
// second.
struct Sound {
    const char *file;
    std::vector<Note> notes;
    double decay; // per second, of each note's envelope
};

// Appends the low bytes of the value, lowest first, as WAV wants them: 48000 (0xBB80) in four
// bytes becomes 80 BB 00 00.
void putLe(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Renders the notes one after another into mono samples. Time restarts at 0 for each note, so each
// has its own attack, decay and release.
std::vector<int16_t> render(const Sound &sound)
{
    std::vector<int16_t> samples;
    for (const Note &note : sound.notes) {
        const int count = int(note.seconds * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            double value = 0.0;
            if (note.frequency > 0.0) {
                // Ramps of 5 ms up and 10 ms down bring the note to about zero at both ends, which
                // avoids clicks where notes meet. At 2.5 ms the attack factor is 0.5.
                const double attack = std::min(1.0, t / 0.005);
                const double release = std::min(1.0, (note.seconds - t) / 0.01);
                const double envelope = attack * release * std::exp(-sound.decay * t);
                // Dividing by 1 + partial keeps the sum of both sines within -1 to 1, whatever the
                // strength of the harmonic.
                value = envelope * (std::sin(2.0 * M_PI * note.frequency * t) +
                                    note.partial * std::sin(4.0 * M_PI * note.frequency * t)) /
                        (1.0 + note.partial);
            }
            // The peak is 0.6 * 32767, about 19660, so the cast to 16 bits can't overflow.
            samples.push_back(int16_t(std::lround(value * 0.6 * 32767.0)));
        }
    }
    return samples;
}

// Builds the whole file in memory, then writes it at once. False means that opening, writing or
// closing failed.
bool write(const std::string &path, const std::vector<int16_t> &mono)
{
    std::vector<uint8_t> out;
    // One mono sample takes 4 bytes: 2 for the left channel and 2 for the right.
    const uint32_t dataBytes = uint32_t(mono.size() * 4);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36.
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, 2, 2); // stereo
    putLe(out, kRate, 4);
    // Bytes per second, then bytes per stereo frame and bits per sample; the three must agree with
    // the 4 bytes counted above.
    putLe(out, kRate * 4, 4);
    putLe(out, 4, 2);
    putLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, dataBytes, 4);
    for (int16_t sample : mono) {
        // The same sample goes to left and right. The unsigned cast keeps the bit pattern of
        // negative values.
        putLe(out, uint16_t(sample), 2);
        putLe(out, uint16_t(sample), 2);
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The close comes first in the expression so that it also happens after a short write; it can
    // itself fail when buffered data is flushed.
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const double C5 = 523.25, D5 = 587.33, E5 = 659.25, G5 = 783.99, A5 = 880.0, C6 = 1046.5, E6 = 1318.5;
    // The file names must match those in timer_sounds(), which lists the same thirteen.
    const std::vector<Sound> sounds = {
        {"1_Classic.wav", {{E5, 0.25, 0.3}, {C5, 0.25, 0.3}, {E5, 0.25, 0.3}, {C5, 0.45, 0.3}}, 2.0},
        {"2_Digital.wav", {{2000, 0.08, 0.0}, {0, 0.06, 0}, {2000, 0.08, 0.0}, {0, 0.06, 0}, {2000, 0.08, 0.0},
                           {0, 0.3, 0}, {2000, 0.08, 0.0}, {0, 0.06, 0}, {2000, 0.08, 0.0}}, 0.0},
        {"3_Buzzer.wav", {{220, 0.9, 0.9}}, 0.5},
        {"4_Button.wav", {{1200, 0.06, 0.2}, {0, 0.05, 0}, {900, 0.08, 0.2}}, 8.0},
        {"5_Clapping.wav", {{160, 0.05, 1.0}, {0, 0.12, 0}, {170, 0.05, 1.0}, {0, 0.12, 0}, {150, 0.05, 1.0},
                            {0, 0.12, 0}, {165, 0.05, 1.0}}, 20.0},
        {"6_Dog.wav", {{420, 0.16, 0.8}, {0, 0.12, 0}, {380, 0.2, 0.8}}, 6.0},
        {"7_Doorbell.wav", {{E5, 0.5, 0.4}, {C5, 0.8, 0.4}}, 1.5},
        {"8_Organ.wav", {{C5, 0.3, 0.7}, {E5, 0.3, 0.7}, {G5, 0.3, 0.7}, {C6, 0.6, 0.7}}, 0.3},
        {"9_Magic Wand.wav", {{C6, 0.08, 0.1}, {E6, 0.08, 0.1}, {1568.0, 0.08, 0.1}, {2093.0, 0.3, 0.1}}, 4.0},
        {"10_Music Box.wav", {{C6, 0.2, 0.05}, {G5, 0.2, 0.05}, {E5, 0.2, 0.05}, {G5, 0.2, 0.05}, {C6, 0.5, 0.05}},
         3.0},
        {"11_Piano.wav", {{C5, 0.3, 0.5}, {D5, 0.3, 0.5}, {E5, 0.3, 0.5}, {C5, 0.6, 0.5}}, 2.5},
        {"12_Ta-da.wav", {{G5, 0.15, 0.4}, {0, 0.05, 0}, {C6, 0.9, 0.4}}, 1.0},
        {"13_Wave.wav", {{A5, 0.2, 0.2}, {E5, 0.2, 0.2}, {A5, 0.2, 0.2}, {E5, 0.2, 0.2}, {A5, 0.4, 0.2}}, 0.8},
    };
    // Stops at the first file that can't be written, leaving the earlier ones in place. The folder
    // must exist already.
    for (const Sound &sound : sounds) {
        const std::string path = std::string(argv[1]) + "/" + sound.file;
        if (!write(path, render(sound))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
