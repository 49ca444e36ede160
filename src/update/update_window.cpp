/*
 * Keeps one process-wide window factory, which CreateUpdateWindow calls for a new window each
 * time; until one is installed it returns null.
 */
#include "update/update_window.h"

namespace {
UpdateWindowFactory& Factory() {
    static UpdateWindowFactory factory;
    return factory;
}
}  // namespace

UpdateWindowFactory SetUpdateWindowFactory(UpdateWindowFactory factory) {
    UpdateWindowFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

std::unique_ptr<UpdateWindow> CreateUpdateWindow() {
    if (!Factory()) return nullptr;
    return Factory()();
}
