// SPDX-License-Identifier: GPL-2.0-or-later
// "Did you mean": of the names a misspelt one could have meant, the nearest.
#pragma once
#include <string>
#include <vector>

// The candidate nearest to `word` when it is near enough to be what was meant: one letter added,
// dropped, changed, or two neighbours swapped, for each three letters of the word, and at most
// two. Letters are compared without case. Empty when none is; of equally near ones, the first.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);
// The same as an index into `candidates`; -1 for none.
int NearestIndex(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean 'NAME'?)" for the nearest candidate, or empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// The names as a list for a message: "a, b and c".
std::string ListOf(const std::vector<std::string>& names);
