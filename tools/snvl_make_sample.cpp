// Writes deterministic test and demo audio as a WAV file: music-like signals
// (several harmonic instruments with envelopes, a bass line, percussion and a
// little noise) or plain noise, tones and silence. It carries its own small
// WAV writer so that fixtures do not depend on the code they test.
//
// snvl_make_sample <out.wav> [-seconds=S] [-rate=R] [-channels=C]
//   [-format=u8|s16|s24|s32|s64|f32|f64] [-kind=music|noise|pink|tone|silence]
//   [-seed=N] [-silent_channel=K] [-level=L]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string path;
  double seconds = 20;
  uint32_t rate = 44100;
  uint32_t channels = 2;
  std::string format = "s16";
  std::string kind = "music";
  uint32_t seed = 1;
  // Compared with the channel index, so -1 silences none.
  int silent_channel = -1;
  // The peak that each non-silent channel is scaled to, where 1 is full scale.
  double level = 0.5;
};

// Small deterministic generator (xorshift), independent of the C library.
struct Random {
  // Xorshift cannot leave a state of 0; the + 1 in the constructor turns seed 0 into state 1.
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
  // is at least 0 and below 1.
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double symmetric() { return 2 * uniform() - 1; }
};

const double kPi = 3.14159265358979323846;

// Adds to what out already holds, so notes may overlap, and cuts the note off at the end of out.
void add_note(std::vector<double>& out, uint32_t rate, double start, double length, double freq, double amp,
              int harmonics, double decay) {
  size_t first = static_cast<size_t>(start * rate);
  size_t n = static_cast<size_t>(length * rate);
  for (size_t i = 0; i < n && first + i < out.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    // The envelope rises over the first 10 ms and falls over the last 50 ms, which avoids clicks
    // at both ends of the note.
    double attack = std::min(1.0, t / 0.01);
    double release = std::min(1.0, (length - t) / 0.05);
    double env = attack * std::max(0.0, release) * std::exp(-decay * t);
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) {
      double f = freq * h;
      // Harmonics stop short of half the sample rate, where they would alias: at 44100 Hz the
      // limit is 19845 Hz.
      if (f > rate * 0.45) break;
      // Harmonics 1, 2 and 3 weigh 1, 0.4 and 0.2. Adding h to the phase keeps them from starting
      // in step.
      v += std::sin(2 * kPi * f * t + h) / (h * h * 0.5 + 0.5);
    }
    out[first + i] += amp * env * v;
  }
}

// Notes, percussion and noise draw from the same rng in turn, so adding or moving a draw changes
// what follows it for a given seed.
std::vector<double> make_music(const Options& o, Random& rng, uint32_t channel) {
  size_t n = static_cast<size_t>(o.seconds * o.rate);
  std::vector<double> out(n, 0.0);
  static const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
  // Seeds 0, 1 and 2 give beats of 0.25, 0.30 and 0.35 seconds, and the pattern repeats from seed
  // 3.
  double beat = 0.25 + 0.05 * (o.seed % 3);
  for (double t = 0; t < o.seconds; t += beat) {
    // melody, chord voice and bass
    double melody = 440.0 * std::pow(2.0, (scale[rng.next() % 8] - 9 + 12 * (rng.next() % 2)) / 12.0);
    add_note(out, o.rate, t, beat * 1.5, melody, 0.20, 8, 3.0);
    if (static_cast<int>(t / beat) % 2 == 0) {
      double chord = 220.0 * std::pow(2.0, scale[rng.next() % 8] / 12.0);
      add_note(out, o.rate, t, beat * 2, chord, 0.12, 12, 1.5);
      // A ratio of 1.26 is close to 2^(4/12), a major third above the chord note.
      add_note(out, o.rate, t, beat * 2, chord * 1.26, 0.08, 12, 1.5);
    }
    if (static_cast<int>(t / beat) % 4 == 0) add_note(out, o.rate, t, beat * 4, 55.0 * (1 + rng.next() % 3), 0.25, 6, 0.8);
    // percussion: a short noise burst on every beat
    size_t first = static_cast<size_t>(t * o.rate);
    // The burst lasts 50 ms and decays with a time constant of 10 ms, which is 2205 and 441
    // samples at 44100 Hz.
    for (size_t i = 0; i < o.rate / 20 && first + i < n; ++i)
      out[first + i] += 0.15 * std::exp(-static_cast<double>(i) / (o.rate / 100.0)) * rng.symmetric();
  }
  for (size_t i = 0; i < n; ++i) out[i] += 0.003 * rng.symmetric();
  // channels differ a little, like a stereo mix
  if (channel > 0) {
    // The mix needs a second buffer, because in place out[i - d] would already be mixed. Channel 1
    // is delayed by 7 samples and channel 2 by 14; those first samples stay zero.
    std::vector<double> shifted(n, 0.0);
    size_t d = channel * 7;
    for (size_t i = d; i < n; ++i) shifted[i] = 0.8 * out[i] + 0.2 * out[i - d];
    out.swap(shifted);
  }
  return out;
}

std::vector<double> make_signal(const Options& o, uint32_t channel) {
  // Each channel has a generator of its own. With at most 16 channels, seed 1 uses 131 to 146 and
  // seed 2 starts at 262, so the two do not overlap.
  Random rng(o.seed * 131 + channel);
  size_t n = static_cast<size_t>(o.seconds * o.rate);
  // A kind without a branch below, such as silence, keeps these zeros.
  std::vector<double> out(n, 0.0);
  if (o.kind == "music") {
    out = make_music(o, rng, channel);
  } else if (o.kind == "noise") {
    for (auto& v : out) v = rng.symmetric();
  } else if (o.kind == "pink") {
    // Paul Kellet's economy pink filter
    double b0 = 0, b1 = 0, b2 = 0;
    // Sums three low-pass filters with different cut-offs and some of the white noise itself. The
    // factor 0.25 has no lasting effect on loudness, as the peak is scaled afterwards.
    for (auto& v : out) {
      double w = rng.symmetric();
      b0 = 0.99765 * b0 + w * 0.0990460;
      b1 = 0.96300 * b1 + w * 0.2965164;
      b2 = 0.57000 * b2 + w * 1.0526913;
      v = (b0 + b1 + b2 + w * 0.1848) * 0.25;
    }
  } else if (o.kind == "tone") {
    // Channels get different pitches, 440, 550, 660 Hz and so on, so a test can tell them apart.
    for (size_t i = 0; i < n; ++i) out[i] = std::sin(2 * kPi * (440.0 + 110.0 * channel) * i / o.rate);
  }
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  // A silent channel has peak 0, and dividing by it would spoil the samples. Scaling is per
  // channel, so each one reaches the same peak.
  if (peak > 0)
    for (auto& v : out) v *= o.level / peak;
  return out;
}

// Writes the low bytes of v, lowest first. Negative samples arrive in two's complement: -1 in
// three bytes is FF FF FF.
void put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Returns the exit status of the program: 2 for an unknown format, 1 for a failed write, otherwise
// 0. Every channel must be as long as the first, whose length sets the frame count.
int write_wav(const Options& o, const std::vector<std::vector<double>>& ch) {
  int bytes = 2;
  bool is_float = false;
  if (o.format == "u8") bytes = 1;
  else if (o.format == "s16") bytes = 2;
  else if (o.format == "s24") bytes = 3;
  else if (o.format == "s32") bytes = 4;
  else if (o.format == "s64") bytes = 8;
  else if (o.format == "f32") bytes = 4, is_float = true;
  else if (o.format == "f64") bytes = 8, is_float = true;
  else {
    fprintf(stderr, "unknown format %s\n", o.format.c_str());
    return 2;
  }
  size_t frames = ch.empty() ? 0 : ch[0].size();
  std::vector<uint8_t> data;
  data.reserve(frames * o.channels * bytes);
  for (size_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < o.channels; ++c) {
      double x = ch[c][i];
      if (is_float && bytes == 4) {
        float f = static_cast<float>(x);
        uint32_t u;
        // memcpy takes the bit pattern of the float; a cast would convert its value.
        memcpy(&u, &f, 4);
        put(data, u, 4);
      } else if (is_float) {
        uint64_t u;
        memcpy(&u, &x, 8);
        put(data, u, 8);
      } else if (bytes == 1) {
        // 8-bit WAV samples are unsigned around 128: -1, 0 and 1 become 1, 128 and 255.
        data.push_back(static_cast<uint8_t>(std::lround(x * 127.0) + 128));
      } else {
        // For s16 the scale is 2^15 - 1 = 32767, so 0.5 gives 16383.5, which rounds to 16384.
        double scale = std::ldexp(1.0, 8 * bytes - 1) - 1;
        put(data, static_cast<uint64_t>(static_cast<int64_t>(std::llround(x * scale))), bytes);
      }
    }
  }
  std::vector<uint8_t> file;
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  // The 36 covers "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's header (8).
  put(file, 36 + data.size(), 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(file, 16, 4);
  // Format tag 3 means IEEE float and 1 means integer PCM.
  put(file, is_float ? 3 : 1, 2);
  put(file, o.channels, 2);
  put(file, o.rate, 4);
  put(file, o.rate * o.channels * bytes, 4);
  put(file, o.channels * bytes, 2);
  put(file, 8 * bytes, 2);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  put(file, data.size(), 4);
  file.insert(file.end(), data.begin(), data.end());
  FILE* f = fopen(o.path.c_str(), "wb");
  if (!f || fwrite(file.data(), 1, file.size(), f) != file.size()) {
    fprintf(stderr, "cannot write %s\n", o.path.c_str());
    if (f) fclose(f);
    return 1;
  }
  // Buffered bytes may reach the disk only at fclose, so its failure counts as a failed write.
  return fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Returns the text after the prefix, or null if the argument does not start with it. The "="
    // belongs to the prefix.
    auto value = [&](const char* name) -> const char* {
      size_t n = strlen(name);
      return strncmp(a, name, n) == 0 ? a + n : nullptr;
    };
    const char* v = nullptr;
    if ((v = value("-seconds="))) o.seconds = atof(v);
    else if ((v = value("-rate="))) o.rate = static_cast<uint32_t>(atoi(v));
    else if ((v = value("-channels="))) o.channels = static_cast<uint32_t>(atoi(v));
    else if ((v = value("-format="))) o.format = v;
    else if ((v = value("-kind="))) o.kind = v;
    else if ((v = value("-seed="))) o.seed = static_cast<uint32_t>(atoi(v));
    else if ((v = value("-silent_channel="))) o.silent_channel = atoi(v);
    else if ((v = value("-level="))) o.level = atof(v);
    else if (a[0] != '-' && o.path.empty()) o.path = a;
    else {
      fprintf(stderr, "unknown argument %s\n", a);
      return 2;
    }
  }
  // Text that atoi cannot read gives 0, which is refused here for rate and channels. A channel
  // count of -1 wraps to a huge unsigned number and fails the upper limit.
  if (o.path.empty() || o.channels < 1 || o.channels > 16 || o.rate == 0 || o.seconds < 0) {
    fprintf(stderr,
            "usage: snvl_make_sample <out.wav> [-seconds=S] [-rate=R] [-channels=C] [-format=u8|s16|s24|s32|s64|f32|f64]\n"
            "       [-kind=music|noise|pink|tone|silence] [-seed=N] [-silent_channel=K] [-level=L]\n");
    return 2;
  }
  std::vector<std::vector<double>> channels;
  for (uint32_t c = 0; c < o.channels; ++c) {
    channels.push_back(make_signal(o, c));
    // Silencing comes after the scaling and leaves the other channels as they would be without it.
    if (static_cast<int>(c) == o.silent_channel) std::fill(channels.back().begin(), channels.back().end(), 0.0);
  }
  return write_wav(o, channels);
}
