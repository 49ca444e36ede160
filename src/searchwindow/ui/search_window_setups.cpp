/*
 * Keeps the set-ups in a function-local list, which exists from the first registration on, and
 * runs them in order of registration.
 */
#include "searchwindow/ui/search_window_setups.h"

#include <vector>

namespace {
std::vector<SearchWindowSetup>& Setups() {
    static std::vector<SearchWindowSetup> setups;
    return setups;
}
}  // namespace

void AddSearchWindowSetup(SearchWindowSetup setup) { Setups().push_back(std::move(setup)); }

void RunSearchWindowSetups(frmqueryresult& window) {
    for (const SearchWindowSetup& setup : Setups()) setup(window);
}
