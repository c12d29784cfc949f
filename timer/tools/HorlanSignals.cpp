// Writes Horlan's three sound signals into a folder: horn blasts as on an archery range, two to call archers
// to the line (2dyt.wav), one to start shooting (1dyt.wav), three to go and collect arrows (3dyt.wav).
//   horlan_signals <folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 22050;
constexpr double blastSeconds = 0.8;
constexpr double gapSeconds = 0.35;
constexpr double fundamental = 233.0; // a deep horn
constexpr double attackSeconds = 0.02;
constexpr double releaseSeconds = 0.05;

std::vector<int16_t> blasts(int count)
{
    // 0.8 s at 22050 Hz gives 17640 samples. The 0.35 s gap, 7717.5, truncates to 7717.
    const int blastSamples = int(blastSeconds * sampleRate);
    const int gapSamples = int(gapSeconds * sampleRate);
    std::vector<int16_t> samples;
    for (int blast = 0; blast < count; ++blast) {
        // Silence is inserted only between blasts. Three blasts give 3 × 17640 + 2 × 7717 = 68354
        // samples.
        if (blast > 0) samples.insert(samples.end(), size_t(gapSamples), 0);
        for (int i = 0; i < blastSamples; ++i) {
            const double t = double(i) / sampleRate;
            // A brassy tone: the first harmonics of a sawtooth.
            double value = 0;
            // Harmonics 1 to 10, each with amplitude 1/harmonic.
            for (int harmonic = 1; harmonic <= 10; ++harmonic)
                value += std::sin(2 * std::numbers::pi * fundamental * harmonic * t) / harmonic;
            // The amplitude rises linearly over the first 0.02 s, falls over the last 0.05 s, and
            // is 1 in between. It is 0 at the first sample.
            const double envelope = std::min({1.0, t / attackSeconds, (blastSeconds - t) / releaseSeconds});
            // The 0.75 / 1.6 factor scales the harmonic sum, whose peak stays below 1.9, to within
            // the 16-bit range.
            samples.push_back(int16_t(std::lround(value * envelope * 0.75 * 32767 / 1.6)));
        }
    }
    return samples;
}

// Little-endian: the low byte is written first.
void put16(std::ofstream &out, uint16_t value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream &out, uint32_t value)
{
    put16(out, uint16_t(value & 0xFFFF));
    put16(out, uint16_t(value >> 16));
}

bool writeWave(const std::string &fileName, const std::vector<int16_t> &samples)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    // Two bytes per mono 16-bit sample.
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 for "WAVE", 24 for the fmt chunk and
    // 8 for the data header, which gives 36 plus the samples.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, sampleRate);
    // Byte rate and block alignment follow from one channel of 2-byte samples.
    put32(out, sampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int16_t sample : samples)
        put16(out, uint16_t(sample));
    // False if the file could not be opened or any write failed.
    return bool(out);
}

} // namespace

int main(int argc, char *argv[])
{
    // Exit status 2 means wrong usage, and 1 means a file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The folder is given without a trailing separator, so one is appended.
    const std::string folder = std::string(argv[1]) + "/";
    const struct
    {
        const char *name;
        int count;
    } signals[] = {{"1dyt.wav", 1}, {"2dyt.wav", 2}, {"3dyt.wav", 3}};
    for (const auto &signal : signals) {
        // Stops at the first file that fails; the files already written stay.
        if (!writeWave(folder + signal.name, blasts(signal.count))) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), signal.name);
            return 1;
        }
    }
    return 0;
}
