// Row doubt: how much doubt the received copies leave about a row that passed
// the code word's checks, as the figures of a RowDoubt (what each figure means
// and its limit: incl_find_substr.h). The payload search validates a row and
// hands its received rows here; the table's verdict reads the figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "incl_find_substr.h"

// The received copies of a stream, cut into rows of one code word.
struct ReceivedCopies {
  const RowTable& rows;
  const std::vector<float>& confidence;  // of each entry, in row order; empty when the stream came without
  uint32_t width;                        // W
  uint32_t alphabet;                     // entries below it are counted
  // The payload text of a row that passes every check as a payload's word; false for any other row.
  std::function<bool(const int32_t* row, char* text, size_t size)> payload_text;
};

// Every figure of the row's doubt but its agreement; text is the row's payload text.
RowDoubt weigh_row_doubt(const ReceivedCopies& copies, const int32_t* row, const char* text);
