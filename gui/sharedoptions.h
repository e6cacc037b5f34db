// The options that both console programs take, as the front-end offers them: the density and
// aggressiveness ranges and defaults and the payload limits of the two modes. The tabs, the
// drivers and the window all read them from here, so that they cannot disagree.
#pragma once

#include <cmath>

constexpr double kDensityMinimum = 0.5;
constexpr double kDensityMaximum = 1.5;
constexpr double kDensityDefault = 1.0;
constexpr int kDensityDecimals = 2;

constexpr double kAggressivenessMinimum = 1.0;
constexpr double kAggressivenessMaximum = 3.0;
constexpr double kAggressivenessNormalDefault = 1.5;
constexpr double kAggressivenessHighCapacityDefault = 1.0;
constexpr int kAggressivenessDecimals = 1;

// Largest payload in bytes: 30 in normal mode, four times as much in high-capacity mode.
constexpr int kNormalPayloadBytes = 30;
constexpr int kHighCapacityPayloadBytes = 4 * kNormalPayloadBytes;

inline int largestPayloadBytes(bool highCapacity) {
  return highCapacity ? kHighCapacityPayloadBytes : kNormalPayloadBytes;
}

inline double defaultAggressiveness(bool highCapacity) {
  return highCapacity ? kAggressivenessHighCapacityDefault : kAggressivenessNormalDefault;
}

// Option values that the controls round to their decimals count as equal within this.
inline bool sameOptionValue(double a, double b) { return std::fabs(a - b) < 1e-10; }

// The aggressiveness once the mode becomes highCapacity: the other mode's default turns into
// this mode's default; a value the user chose stays (returned unchanged).
inline double aggressivenessForMode(double current, bool highCapacity) {
  return sameOptionValue(current, defaultAggressiveness(!highCapacity)) ? defaultAggressiveness(highCapacity)
                                                                        : current;
}
