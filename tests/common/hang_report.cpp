#include "hang_report.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

// The sanitizer runtime's own printer, symbolized; absent outside a
// sanitizer build.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// How long the program may take to end after its last test.
constexpr int kEndSeconds = 90;

void PrintStack(int) {
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

class HangReport : public testing::EmptyTestEventListener {
public:
    explicit HangReport(int seconds) : m_limit(seconds), m_testThread(pthread_self()) {
        std::signal(SIGUSR2, PrintStack);
        m_watch = std::thread([this] { Run(); });
    }
    ~HangReport() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_watch.join();
    }
    void OnTestStart(const testing::TestInfo& info) override {
        Watch(std::string(info.test_suite_name()) + "." + info.name(), m_limit);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    // The end of the program is watched too: the application object, the
    // web engine and the sanitizer's leak check all run after the last test.
    void OnTestProgramEnd(const testing::UnitTest&) override {
        Watch("the end of the test program", kEndSeconds);
    }

private:
    // Watches the step called `name` for `seconds` from now.
    void Watch(std::string name, int seconds) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name = std::move(name);
        m_allowed = seconds;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        m_running = true;
    }
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            // Looks once a second: the time a test has run is all it watches.
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (!m_running || std::chrono::steady_clock::now() < m_deadline) continue;
            std::fprintf(stderr, "\n%s has run for %d s without ending; the stack of its thread:\n", m_name.c_str(),
                         m_allowed);
            std::fflush(stderr);
            pthread_kill(m_testThread, SIGUSR2);
            // The printing thread gets its moment before the program ends.
            m_wake.wait_for(lock, std::chrono::seconds(5));
            std::fprintf(stderr, "%s: ended after hanging\n", m_name.c_str());
            std::fflush(stderr);
            std::_Exit(124);
        }
    }

    const int m_limit;
    const pthread_t m_testThread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_watch;
    std::string m_name;
    int m_allowed = 0;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_stop = false;
};

}  // namespace

void InstallHangReport() {
    const QByteArray set = qgetenv("BRELMIO_TEST_HANG_SECONDS");
    const int seconds = set.isEmpty() ? 270 : set.toInt();
    if (seconds <= 0) return;
    testing::UnitTest::GetInstance()->listeners().Append(new HangReport(seconds));
}
