// The window's runs work on a thread of their own, so that the window keeps
// repainting and its menus open while one works. The run paints into the
// view's surface on that thread; each time it would show its picture it
// waits while the window's thread shows it, so every repaint shows the
// pixels a run on the window's thread would have shown. What the run says
// (its notes, then its message) is told on the window's thread once it
// ended. One run at a time.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "RunHost.h"

class TRunWorker : public QObject {
    Q_OBJECT

public:
    // Window: the host on the window's thread that repaints the view and
    // shows the run's messages.
    explicit TRunWorker(RunHost& Window, QObject* parent = nullptr);
    // Stops a run that works and waits for its thread.
    ~TRunWorker() override;

    // Runs Run(Host) on the worker thread, Host passing repaints (when
    // Growing) and messages on to the window's host. Only while none works.
    void start(std::function<void(RunHost& Host)> Run, bool Growing);
    // From start until ended is called: a run's box is part of its run.
    bool working() const { return active; }
    // How much of the working run is done, 0 to 1.
    double done() const { return progress.load(std::memory_order_relaxed); }
    // Asks the run to stop at its next check, waits until it has left the
    // surface and ends it as any run ends. Nothing when none works.
    void stop();
    // Asks the run to stop at its next check without waiting for it: it
    // ends (ended(true)) once it has. For a run that paints no surface.
    void requestStop();
    // stop(), then waits for the run's thread to end: nothing of the run is
    // left (an export's temporary file is removed by then).
    void stopAndJoin();

    // Called on the window's thread once a run ended, after its message (if
    // it had one) was told: Stopped when stop() ended it.
    std::function<void(bool Stopped)> ended;

private:
    class Host;

    // On the window's thread: the repaint the run waits for.
    void serveRepaint();
    // On the window's thread: the run has left the surface; its message told.
    void finish(unsigned Run);

    RunHost& window;
    std::unique_ptr<Host> host;
    std::thread thread;
    unsigned runs = 0;    // the number of the latest run, from 1
    unsigned endedRun = 0;  // the number of the latest run that ended
    bool active = false;
    std::atomic<bool> stopping{false};
    std::atomic<double> progress{0};
    std::mutex mutex;
    std::condition_variable changed;
    // Under mutex: the run waits for its repaint; the run has left the
    // surface (stopped at a check, or returned); it stopped at a check.
    bool repaintWanted = false, left = false, halted = false;
    std::optional<TRunMessage> said;  // written by the run, read once it ended
    std::vector<std::string> notes;   // the same, told before its message
};
