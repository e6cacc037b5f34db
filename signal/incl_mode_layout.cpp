#include "incl_mode_layout.h"

namespace {

const ModeLayout kNormal = {
    5,
    3,
    0,
    "15% ",
    "30% ",
    {"45% ", "60% ", "75% ", "90% "},
    {"33% ", "66% ", "100%\n"},
    {"25% ", "50% ", nullptr},
};

const ModeLayout kHighCapacity = {
    11,
    9,
    16000,
    nullptr,
    "15% ",
    {nullptr, "30% ", nullptr, "45% ", nullptr, "60% ", nullptr, "75% ", nullptr, "90% "},
    {"11% ", "22% ", "33% ", "44% ", "55% ", "66% ", "77% ", "88% ", "100%\n"},
    {nullptr, "15% ", nullptr, "33% ", nullptr, "48% ", nullptr, "65% ", nullptr},
};

}  // namespace

const ModeLayout& mode_layout(uint32_t high_capacity) { return high_capacity ? kHighCapacity : kNormal; }

uint32_t data_band(uint32_t j) { return j == 0 ? 1 : kPilotBand + j; }
