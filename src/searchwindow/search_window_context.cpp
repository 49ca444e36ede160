/*
 * Holds the one command registry all search windows share, built on first call.
 */
#include "searchwindow/search_window_context.h"

CommandRegistry<SearchWindowContext>& SearchWindowCommandRegistry() {
    static CommandRegistry<SearchWindowContext> registry;
    return registry;
}
