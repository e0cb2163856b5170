// SPDX-License-Identifier: GPL-2.0-or-later
// CDocument's history: up to DOC_HISTORY pages left, newest first.
#include <cstring>
#include <new>

#include "viewer/document.h"

// Keeps the pages left in a doubly linked list, where PushHistory adds at the newest end, dropping
// the oldest entry when full, and PopHistory takes from the same end, so pages come back in
// reverse order.
void CDocument::PushHistory(const char* name, int32_t page) {
    HistoryEntry* entry = new (std::nothrow) HistoryEntry{};
    if (!entry) return;   // no room: the page is simply not remembered
    std::strncpy(entry->name, name ? name : "", sizeof entry->name - 1);
    entry->page = page;

    if (!historyNewest) {
        historyNewest = historyOldest = entry;
        historyCount = 1;
        return;
    }
    if (historyCount >= DOC_HISTORY) {
        HistoryEntry* dropped = historyOldest;
        historyOldest = dropped->newer;
        historyOldest->older = nullptr;
        delete dropped;
        historyCount--;
    }
    entry->older = historyNewest;
    historyNewest->newer = entry;
    historyNewest = entry;
    historyCount++;
}

// The caller owns both outputs; on an empty history they are set to an empty name and page 0.
bool CDocument::PopHistory(char name[DOC_NAME_BYTES], int32_t* page) {
    if (!historyNewest) {
        name[0] = 0;
        *page = 0;
        return false;
    }
    HistoryEntry* entry = historyNewest;
    std::memcpy(name, entry->name, sizeof entry->name);
    *page = entry->page;
    historyNewest = entry->older;
    // The new head must not point at the entry about to be deleted; when none is left, both ends
    // become null together.
    if (historyNewest)
        historyNewest->newer = nullptr;
    else
        historyOldest = nullptr;
    delete entry;
    historyCount--;
    return true;
}
