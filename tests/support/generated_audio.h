// Audio fixtures that tests make themselves: a fresh temporary folder and
// WAV files written by the deterministic sample generator (snvl_make_sample),
// plus the band energy of a signal for checks of what a process changed.
#pragma once

#include <string>
#include <vector>

// A new empty folder under the system's temporary folder; removed with its
// files by remove_temp_dir.
std::string make_temp_dir();
void remove_temp_dir(const std::string& dir);

// Runs the generator: path, then options such as "-seconds=8 -rate=44100
// -channels=2 -format=s16 -kind=music -seed=3". Returns its exit status.
int make_sample(const std::string& path, const std::string& options);

// The whole file's bytes (empty when it cannot be read).
std::vector<unsigned char> read_file_bytes(const std::string& path);

// Energy of x[first .. first + count) between lo and hi Hz, summed over
// Hann-windowed frames of 4096 samples (half overlapping).
double band_energy(const std::vector<double>& x, double rate, double lo, double hi, size_t first, size_t count);
