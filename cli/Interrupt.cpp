#include "cli/Interrupt.h"

#include "scripter/ScriptRunner.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> gStopSignal{0};
std::atomic<TScriptRunner*> gTarget{nullptr};

void Stop(int signal)
{
    gStopSignal.store(signal);
    if (TScriptRunner* runner = gTarget.load()) runner->Interrupt();  // an atomic store
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

BOOL WINAPI OnConsoleControl(DWORD type)
{
    const int signal = (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) ? 2 : 15;
    int expected = 0;
    // A second event is not handled: the system then ends the program.
    if (!gStopSignal.compare_exchange_strong(expected, signal)) return FALSE;
    Stop(signal);
    return TRUE;
}

}  // namespace

void InstallStopHandlers() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

#else

namespace {

void OnSignal(int signal) { Stop(signal == SIGINT ? 2 : 15); }

}  // namespace

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal takes its default action and ends the
    // program; SA_RESTART: the client library's calls go on undisturbed.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#endif

int StopSignal() { return gStopSignal.load(); }

void SetInterruptTarget(TScriptRunner* runner) { gTarget.store(runner); }

void RequestStop(int signal) { Stop(signal); }
