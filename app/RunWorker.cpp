#include "RunWorker.h"

#include <QMetaObject>

#include <memory>
#include <utility>

// The run's host on the worker thread.
class TRunWorker::Host : public RunHost {
public:
    Host(TRunWorker& Worker, bool Growing) : worker(Worker), growing(Growing) {}

    // The window's thread converts and paints the rows while the run waits:
    // nothing writes the surface meanwhile. A stop ends the wait.
    void RepaintView() override {
        if (!growing) return;
        std::unique_lock lock(worker.mutex);
        if (worker.stopping) return;
        worker.repaintWanted = true;
        QMetaObject::invokeMethod(&worker, &TRunWorker::serveRepaint, Qt::QueuedConnection);
        worker.changed.wait(lock, [this] { return !worker.repaintWanted || worker.stopping; });
        worker.repaintWanted = false;
    }

    // The run ends after it: the window tells it once the run has ended.
    void Tell(const TRunMessage& Message) override { worker.said = Message; }
    void Note(const std::string& Text) override { worker.notes.push_back(Text); }

    // Once it answers false the run paints nothing more: it only unwinds
    // (freeing its cells, which may take a while for a fine grid), so the
    // window need not wait for that.
    bool KeepGoing(double Done) override {
        worker.progress.store(Done, std::memory_order_relaxed);
        if (!worker.stopping.load(std::memory_order_relaxed)) return true;
        std::lock_guard lock(worker.mutex);
        worker.left = worker.halted = true;
        worker.changed.notify_all();
        return false;
    }

private:
    TRunWorker& worker;
    bool growing;
};

TRunWorker::TRunWorker(RunHost& Window, QObject* parent) : QObject(parent), window(Window) {}

// The window is going: the run ends without a word.
TRunWorker::~TRunWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
}

void TRunWorker::start(std::function<void(RunHost& Host)> Run, bool Growing) {
    if (working()) return;
    // A stopped run may still be freeing its cells.
    if (thread.joinable()) thread.join();
    active = true;
    stopping = false;
    progress = 0;
    said.reset();
    notes.clear();
    repaintWanted = left = halted = false;
    host = std::make_unique<Host>(*this, Growing);
    const unsigned run = ++runs;
    thread = std::thread([this, run, Run = std::move(Run)] {
        Run(*host);
        {
            std::lock_guard lock(mutex);
            left = true;
        }
        changed.notify_all();
        QMetaObject::invokeMethod(this, [this, run] { finish(run); }, Qt::QueuedConnection);
    });
}

void TRunWorker::stop() {
    if (!working() || endedRun == runs) return;
    {
        std::unique_lock lock(mutex);
        stopping = true;
        changed.notify_all();
        changed.wait(lock, [this] { return left; });
    }
    finish(runs);
}

void TRunWorker::requestStop() {
    if (!working() || endedRun == runs) return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
}

void TRunWorker::stopAndJoin() {
    stop();
    if (thread.joinable()) thread.join();
}

void TRunWorker::serveRepaint() {
    {
        std::lock_guard lock(mutex);
        if (!repaintWanted) return;  // stopped meanwhile
    }
    // The run waits until repaintWanted is cleared: it writes nothing now.
    window.RepaintView();
    {
        std::lock_guard lock(mutex);
        repaintWanted = false;
    }
    changed.notify_all();
}

void TRunWorker::finish(unsigned Run) {
    // A finish posted by a run that stop() ended already.
    if (Run != runs || endedRun == Run) return;
    endedRun = Run;
    bool stopped;
    {
        std::lock_guard lock(mutex);
        stopped = halted;
    }
    // The run has left the surface; the thread itself is joined once done.
    if (!stopped && thread.joinable()) thread.join();
    for (const std::string& note : std::exchange(notes, {})) window.Note(note);
    // Still working while its box is shown: a run wanted meanwhile waits.
    if (const std::optional<TRunMessage> message = std::exchange(said, std::nullopt))
        window.Tell(*message);
    active = false;
    if (ended) ended(stopped);
}
