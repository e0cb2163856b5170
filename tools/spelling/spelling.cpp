// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/spelling/spelling.h"

#include <algorithm>

namespace {

// Finds the candidate a mistyped name is closest to. NearestIndex measures the word against the
// candidates with Distance, which folds ASCII capitals through Fold, and keeps the closest one
// within a limit set by the word's length. Nearest turns the index into a name and DidYouMean into
// a phrase for a message; ListOf stands apart and joins names.
char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits from a to b: letters added, dropped, changed, or two neighbours swapped.
size_t Distance(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; i++) d[i][0] = i;
    for (size_t j = 0; j <= m; j++) d[0][j] = j;
    for (size_t i = 1; i <= n; i++)
        for (size_t j = 1; j <= m; j++) {
            size_t cost = Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit instead of two changes: "hlep" is 1 from
            // "help".
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// Names longer than this are no one's typing; they are not compared.
constexpr size_t kLongest = 64;

}  // namespace

int NearestIndex(const std::string& word, const std::vector<std::string>& candidates) {
    if (word.empty() || word.size() > kLongest) return -1;
    int best = -1;
    // One above the largest distance allowed, as the test below is strict: 4 letters allow 1 edit,
    // 6 or more allow 2.
    size_t bestDistance = std::clamp<size_t>(word.size() / 3, 1, 2) + 1;
    for (size_t k = 0; k < candidates.size(); k++) {
        if (candidates[k].size() > kLongest) continue;
        size_t d = Distance(word, candidates[k]);
        // Distance 0, the word itself or a spelling differing in case alone, is no suggestion. On
        // a tie the earlier candidate stays.
        if (d > 0 && d < bestDistance) {
            best = static_cast<int>(k);
            bestDistance = d;
        }
    }
    return best;
}

std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
    int k = NearestIndex(word, candidates);
    return k < 0 ? "" : candidates[size_t(k)];
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    std::string nearest = Nearest(word, candidates);
    return nearest.empty() ? "" : " (did you mean '" + nearest + "'?)";
}

std::string ListOf(const std::vector<std::string>& names) {
    std::string out;
    for (size_t k = 0; k < names.size(); k++)
        out += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return out;
}
