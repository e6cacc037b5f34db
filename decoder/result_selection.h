// Result selection over the candidates that the payload search collected
// from the channels of one analysis (the whole audio or one slice).
//
// A candidate above the payload size's stop score is taken at once; otherwise
// candidates with equal text are merged (best score plus the equal-text
// bonus) and the best one is taken when no other lies within one percentage
// point of it and it lies above the minimum score. Either way its text must
// be in little doubt, weighed over all its entries (candidate_text_in_doubt):
// no word of another payload a few positions away may explain the received
// rows nearly as well. With -allow_not_reliable the doubt is not weighed.
#pragma once

#include "incl_find_substr.h"

// Runs after each channel. Clears result_hex; when the table holds a result,
// writes result_hex and result_percent (and, when slicing, the slice's
// "Found watermark" line) and returns 1. Merges change the table's scores.
int select_result(CandidateTable* table);

// Prints (and flushes) the "Found watermark" line of result_hex and result_percent.
void print_found_watermark();

// Runs after the channel loop of an analysis: lists the candidates under
// -show_candidates, then empties the table and releases its vectors.
void list_and_empty_candidates(CandidateTable* table);
