#pragma once
// Per-window state of other subsystems.  A subsystem that needs state of its
// own per window (a submission session, the pages of a local-records list,
// the notification link) attaches it to the window's context:
// Attached<T>() makes one T the first time it is asked for and hands the
// same one back afterwards; the window destroys its attachments when it
// goes, before anything else of the window.
//
//   struct LookupState { QString heading; };
//   ctx.Attached<LookupState>().heading = text;   // kept with this window
//
// T is made from the context when it has a constructor taking the context
// (T(Context&)), else by its default constructor.  Both window contexts
// (editorwindow/editor_window_context.h, searchwindow/search_window_context.h)
// offer their attachments through WindowAttachmentHost.
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

// Objects of any type kept per window, one per type.
class WindowAttachments {
public:
    WindowAttachments() = default;
    WindowAttachments(const WindowAttachments&) = delete;
    WindowAttachments& operator=(const WindowAttachments&) = delete;
    ~WindowAttachments() { Clear(); }

    // The one T of this window, made by `make` (returning a new T*) the
    // first time.
    template <class T, class Make>
    T& Get(Make&& make) {
        const std::type_index key(typeid(T));
        auto it = m_items.find(key);
        if (it == m_items.end()) it = m_items.emplace(key, std::shared_ptr<T>(make())).first;
        return *static_cast<T*>(it->second.get());
    }
    // The T of this window, or null when none was made.
    template <class T>
    T* Find() const {
        const auto it = m_items.find(std::type_index(typeid(T)));
        return it == m_items.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // Destroys the T of this window (nothing when there is none).
    template <class T>
    void Drop() {
        m_items.erase(std::type_index(typeid(T)));
    }
    // Destroys every attachment.
    void Clear() {
        // One at a time: an attachment's destructor may look at the others.
        while (!m_items.empty()) {
            std::shared_ptr<void> item = std::move(m_items.begin()->second);
            m_items.erase(m_items.begin());
            item.reset();
        }
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_items;
};

// The attachment accessors of a window context; `Context` is the context
// class itself (the one an attachment's constructor takes).
template <class Context>
class WindowAttachmentHost {
public:
    virtual ~WindowAttachmentHost() = default;

    // The one T of this window: made the first time, the same one
    // afterwards; destroyed with the window.
    template <class T>
    T& Attached() {
        Context& context = static_cast<Context&>(*this);
        return Attachments().template Get<T>([&context] {
            if constexpr (std::is_constructible_v<T, Context&>) return new T(context);
            else return new T();
        });
    }
    // The T of this window, or null when none was made.
    template <class T>
    T* FindAttached() {
        return Attachments().template Find<T>();
    }
    // Destroys the T of this window (nothing when there is none).
    template <class T>
    void DropAttached() {
        Attachments().template Drop<T>();
    }

protected:
    virtual WindowAttachments& Attachments() = 0;
};
