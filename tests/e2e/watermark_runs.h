// Helpers for tests that mark audio with snvl_enc, change it with outside
// tools (ffmpeg, sox) and look for the mark again with snvl_dec: finding the
// tools, running the programs, reading the decoder's result line, and
// running many independent jobs on a few threads.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"

namespace watermark_runs {

using Args = std::vector<std::string>;

// Full path of a program found on PATH, empty when there is none
// (run_process starts programs by path, without a search).
inline std::string tool_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

inline std::string describe(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// Runs a tool with merged output and says what went wrong, if anything
// (empty text = success), so that a failed attack reads as such.
inline std::string run_tool(const std::string& program, const Args& args) {
  ProcessOptions options;
  options.merge_stderr = true;
  ProcessResult r = run_process(program, args, options);
  if (r.exit_code == 0) return "";
  return program + " " + describe(args) + "failed (" + std::to_string(r.exit_code) + "):\n" + r.output;
}

// sox with its dither generator seeded (-R), so that every run of a test
// hears the same audio.
inline std::string run_sox(const std::string& sox, Args args) {
  args.insert(args.begin(), "-R");
  return run_tool(sox, args);
}

inline std::string make_sample(const std::string& path, const Args& options) {
  Args args{path};
  args.insert(args.end(), options.begin(), options.end());
  return run_tool(SNVL_MAKE_SAMPLE_PATH, args);
}

inline std::string embed(const std::string& in, const std::string& out, const std::string& payload_hex,
                         const Args& options = {}) {
  Args args{in, out, payload_hex, "-nosplash", "-silent"};
  args.insert(args.end(), options.begin(), options.end());
  return run_tool(SNVL_ENC_PATH, args);
}

// RMS amplitude over all channels, as sox measures it (0 when unreadable).
inline double rms_amplitude(const std::string& sox, const std::string& file) {
  ProcessOptions options;
  options.merge_stderr = true;
  ProcessResult r = run_process(sox, {file, "-n", "stat"}, options);
  std::smatch m;
  static const std::regex kRms("RMS +amplitude: +([0-9.eE+-]+)");
  return std::regex_search(r.output, m, kRms) ? std::stod(m[1]) : 0.0;
}

// Mixes noise into a clip so that the clip's RMS stands snr_db above the
// noise's; the noise file must be at least as long.
inline std::string mix_noise(const std::string& sox, const std::string& clip, const std::string& noise,
                             double snr_db, const std::string& out) {
  const double clip_rms = rms_amplitude(sox, clip);
  const double noise_rms = rms_amplitude(sox, noise);
  if (clip_rms <= 0 || noise_rms <= 0) return "sox stat gave no RMS amplitude for " + clip + " or " + noise;
  const std::string gain = std::to_string(clip_rms / noise_rms / std::pow(10.0, snr_db / 20));
  return run_sox(sox, {"-m", "-v", "1", clip, "-v", gain, noise, out});
}

// What one decoder run said: the payload of its result line, or none.
struct Decoded {
  ProcessResult process;
  bool result_line = false;  // the last line is one of the two result lines
  bool found = false;
  std::string hex;  // the payload's digits when found
  int percent = 0;

  // The run ended in a core that is not built yet.
  bool core_missing() const { return process.output.find("is not built yet") != std::string::npos; }
  bool clean_no_watermark() const { return process.exit_code == 0 && result_line && !found; }
  bool found_exactly(const std::string& payload_hex) const {
    return process.exit_code == 0 && found && hex == payload_hex;
  }
};

inline std::string last_line(const std::string& output) {
  const std::string text = output.substr(0, output.find_last_not_of("\r\n") + 1);  // npos + 1 = 0
  const size_t newline = text.find_last_of('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

inline Decoded decode(const std::string& file, int payload_bytes, const Args& options = {},
                      const std::string& working_dir = "") {
  Args args{file, std::to_string(payload_bytes), "-nosplash"};
  args.insert(args.end(), options.begin(), options.end());
  ProcessOptions process_options;
  process_options.working_dir = working_dir;
  process_options.timeout_ms = 600000;
  Decoded d;
  d.process = run_process(SNVL_DEC_PATH, args, process_options);
  static const std::regex kFound("Found watermark: 0x([0-9A-F]+) \\((-?[0-9]+)%\\)");
  const std::string line = last_line(d.process.output);
  std::smatch m;
  if (std::regex_match(line, m, kFound)) {
    d.result_line = d.found = true;
    d.hex = m[1];
    d.percent = std::stoi(m[2]);
  } else {
    d.result_line = line == "No watermark detected";
  }
  return d;
}

// Runs jobs 0 .. count-1 on up to eight threads; each job writes only its
// own results.
inline void run_parallel(size_t count, const std::function<void(size_t)>& job) {
  const size_t threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (size_t t = 0; t < std::min(threads, count); ++t)
    pool.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) job(i);
    });
  for (std::thread& t : pool) t.join();
}

// Seconds of 44100 Hz audio that hold about `copies` code words of a payload
// of `bytes` bytes: blocks are 6000 samples times the density; each block
// carries 3 bits (9 in high-capacity mode); a code word of S = ceil(8 bytes / 3)
// symbols has 3 S + 15 bits, or 3 S + 18 when that is odd.
inline double seconds_for_copies(int bytes, double copies, bool high_capacity = false, double density = 1.0) {
  const int symbols = (8 * bytes + 2) / 3;
  int word_bits = 3 * symbols + 15;
  if (word_bits % 2) word_bits += 3;
  const double blocks = copies * word_bits / (high_capacity ? 9.0 : 3.0) + 3;
  return std::ceil(blocks * 6000.0 * density / 44100.0 + 0.5);
}

}  // namespace watermark_runs
