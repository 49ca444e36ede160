#pragma once
// File permissions that hold for root too.  Tests here may run as root,
// whom the kernel lets read and write any file whatever its mode (the
// capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH).  A test of a file
// or folder the program cannot read or write takes those capabilities away
// where the file is opened -- from the test's own thread, or from a program
// it starts -- so that the mode it sets means for root what it means for
// any user.  For another user nothing needs taking away.
#include <QProcess>
#include <QString>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace file_permissions_detail {

constexpr unsigned kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

inline bool GetCaps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

inline bool SetCaps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

inline bool Has(const __u32 set, unsigned cap) { return (set & (1u << cap)) != 0; }

}  // namespace file_permissions_detail

// Why file modes cannot be made to hold here, or "" when they can: root
// without the capability to give up the overrides (CAP_SETPCAP, for a
// program started) cannot be held to them.
inline QString FilePermissionsCannotHold() {
    if (::geteuid() != 0) return {};
    __user_cap_data_struct data[2]{};
    if (!file_permissions_detail::GetCaps(data)) return QStringLiteral("the capabilities cannot be read");
    if (!file_permissions_detail::Has(data[0].effective, CAP_SETPCAP))
        return QStringLiteral("root without CAP_SETPCAP cannot start a program without the file overrides");
    return {};
}

// For its lifetime the calling thread obeys file modes: the override
// capabilities leave its effective set (they stay permitted, and come back
// when it ends).  Only the calling thread is held; a test opens its files
// on it.
class ThreadObeysFilePermissions {
public:
    ThreadObeysFilePermissions() {
        using namespace file_permissions_detail;
        __user_cap_data_struct data[2]{};
        if (!GetCaps(data)) return;
        m_saved = data[0].effective;
        for (unsigned cap : kOverrides) data[0].effective &= ~(1u << cap);
        m_dropped = data[0].effective != m_saved && SetCaps(data);
    }
    ~ThreadObeysFilePermissions() {
        using namespace file_permissions_detail;
        if (!m_dropped) return;
        __user_cap_data_struct data[2]{};
        if (!GetCaps(data)) return;
        data[0].effective = m_saved;
        SetCaps(data);
    }
    ThreadObeysFilePermissions(const ThreadObeysFilePermissions&) = delete;
    ThreadObeysFilePermissions& operator=(const ThreadObeysFilePermissions&) = delete;

private:
    __u32 m_saved = 0;
    bool m_dropped = false;
};

// The program `process` starts obeys file modes: the override capabilities
// leave the bounding set of its process before it is run, so root's program
// does not get them back.  (PR_CAPBSET_DROP fails harmlessly for a user who
// never had them.)
inline void StartObeyingFilePermissions(QProcess& process) {
    process.setChildProcessModifier([] {
        for (unsigned cap : file_permissions_detail::kOverrides) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    });
}
