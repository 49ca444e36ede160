#pragma once
// An exception a handler throws unwinds through Qt's own dispatch frames,
// which are built without exception clean-ups, so what they hold for the
// event is never freed: a copy of its point, and the guarded pointer to
// its target (whose shared count then never falls to zero).  A few hundred
// bytes per caught error, which the leak checker is told to pass over for
// the input a test sends to a handler that throws.
#include <QObject>

#include <functional>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define THROWN_THROUGH_QT_LEAK_CHECK 1
#endif
#endif

// Runs `input` (a click, a key) on `target`, whose handler throws.
inline void InputThatThrows(QObject* target, const std::function<void()>& input) {
#ifdef THROWN_THROUGH_QT_LEAK_CHECK
    auto* count = QtSharedPointer::ExternalRefCountData::getAndRef(target);
    count->weakref.deref();
    __lsan_ignore_object(count);
    __lsan::ScopedDisabler unwoundByTheThrow;
#else
    (void)target;
#endif
    input();
}
