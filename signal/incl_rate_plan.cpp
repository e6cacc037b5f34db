/*
 * Holds one constant table per mode and finds the row for an input rate by linear search. Returned
 * pointers lead into these tables, so they stay valid for the whole run and must not be freed.
 */
#include "incl_rate_plan.h"

namespace {

const RatePlan kNormalPlan[] = {
    {192000, 9600, 20, 2}, {176400, 11025, 16, 2}, {96000, 9600, 10, 2}, {88200, 11025, 8, 2},
    {48000, 9600, 5, 2},   {44100, 11025, 4, 2},   {32000, 16000, 2, 3}, {22050, 11025, 2, 2},
    {16000, 16000, 1, 3},  {11025, 11025, 1, 2},   {8000, 8000, 1, 1},
};

const RatePlan kHighCapacityPlan[] = {
    {192000, 19200, 10, 3}, {176400, 22050, 8, 4}, {96000, 19200, 5, 3}, {88200, 22050, 4, 4},
    {48000, 24000, 2, 4},   {44100, 22050, 2, 4},  {32000, 32000, 1, 6}, {22050, 22050, 1, 4},
    {16000, 16000, 1, 3},
};

template <unsigned N>
const RatePlan* find_row(const RatePlan (&plan)[N], uint32_t input_rate) {
  for (const RatePlan& row : plan)
    if (row.input_rate == input_rate) return &row;
  return nullptr;
}

}  // namespace

const RatePlan* rate_plan_find(uint32_t input_rate, uint32_t high_capacity) {
  return high_capacity ? find_row(kHighCapacityPlan, input_rate) : find_row(kNormalPlan, input_rate);
}

// Searching the normal plan is enough, because it contains every input rate of the high-capacity
// plan.
int rate_plan_accepts(uint32_t input_rate) { return find_row(kNormalPlan, input_rate) != nullptr; }
