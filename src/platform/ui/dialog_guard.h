#pragma once
// Runs a window's event handler and reports what it throws through the
// shared error reporter, so that no failure escapes into Qt's event loop and
// every one reaches the user as a message.
#include "platform/error_reporter.h"

#include <exception>

template <typename Fn>
void Guard(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}
