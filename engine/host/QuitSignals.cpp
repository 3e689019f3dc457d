#include "engine/host/QuitSignals.h"

#include <signal.h>

#include <csignal>

namespace eng::QuitSignals {

namespace {

volatile std::sig_atomic_t g_received = 0;
constexpr int SIGNALS[] = {SIGTERM, SIGINT};

extern "C" void OnQuitSignal(int signal) {
    if (g_received != 0) {
        // Asked twice: the frame loop did not get round to it, so the default action ends the run.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    g_received = signal;
}

void Install(void (*handler)(int)) {
    for (int s : SIGNALS) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        // Restarted system calls: a signal in the middle of a store write must not fail it.
        action.sa_flags = SA_RESTART;
        sigaction(s, &action, nullptr);
    }
}

}  // namespace

void Catch() {
    Install(OnQuitSignal);
}

int Received() {
    return static_cast<int>(g_received);
}

void Release() {
    Install(SIG_DFL);
    g_received = 0;
}

}  // namespace eng::QuitSignals
