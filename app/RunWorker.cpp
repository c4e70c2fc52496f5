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
        worker.repainted.wait(lock, [this] { return !worker.repaintWanted || worker.stopping; });
        worker.repaintWanted = false;
    }

    // The run ends after it: the window tells it once the thread is joined.
    void Tell(const TRunMessage& Message) override { worker.said = Message; }

    bool KeepGoing(double Done) override {
        worker.progress.store(Done, std::memory_order_relaxed);
        stopped = worker.stopping.load(std::memory_order_relaxed);
        return !stopped;
    }

    bool stopped = false;  // the run ended at a stop

private:
    TRunWorker& worker;
    bool growing;
};

TRunWorker::TRunWorker(RunHost& Window, QObject* parent) : QObject(parent), window(Window) {}

// The window is going: the run ends without a word.
TRunWorker::~TRunWorker() {
    if (!thread.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    repainted.notify_all();
    thread.join();
}

void TRunWorker::start(std::function<void(RunHost& Host)> Run, bool Growing) {
    if (working()) return;
    active = true;
    stopping = false;
    progress = 0;
    said.reset();
    repaintWanted = false;
    host = std::make_unique<Host>(*this, Growing);
    const unsigned run = ++runs;
    thread = std::thread([this, run, Run = std::move(Run)] {
        Run(*host);
        QMetaObject::invokeMethod(this, [this, run] { finish(run); }, Qt::QueuedConnection);
    });
}

void TRunWorker::stop() {
    if (!thread.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    repainted.notify_all();
    finish(runs);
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
    repainted.notify_all();
}

void TRunWorker::finish(unsigned Run) {
    // A finish posted by a run that stop() ended already.
    if (Run != runs || !thread.joinable()) return;
    thread.join();
    const bool stopped = host->stopped;
    // Still working while its box is shown: a run wanted meanwhile waits.
    if (const std::optional<TRunMessage> message = std::exchange(said, std::nullopt))
        window.Tell(*message);
    active = false;
    if (ended) ended(stopped);
}
