"""Runs in the interpreter: Ctrl+C cancels, other threads go on while one
draws, and many runs hold no memory."""
import os
import signal
import threading
import time

import numpy as np

import vorlane

# Runs of seconds, most of it painting, where Ctrl+C is looked for.
SLOW = dict(size=(3000, 3000), grid=(800, 400), depth="exact", smooth=2)


def interrupted(run):
    """Whether Ctrl+C a moment after the run started cancelled it."""
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        run()
    except KeyboardInterrupt:
        return True
    finally:
        timer.cancel()
    return False


def test_ctrl_c_cancels_a_long_run(tmp_path):
    slow = vorlane.Surface(**SLOW)
    many = vorlane.Surface(size=(300, 300), grid=(400, 100))
    assert interrupted(slow.render)
    # A mesh of SLOW's grid is sampled and welded in well under the 0.2 s
    # the interrupt waits on a fast machine, and so is one of 1600 x 800 on
    # threads; this one's formula takes its sampling well beyond.
    waves = "+".join(f"sin({k}*r+s)*cos({k}*s-r)/{1000 * k * k}" for k in range(1, 12))
    assert interrupted(slow.copy(grid=(1600, 800), x="(2+cos(s))*cos(r)+" + waves).mesh)
    assert interrupted(lambda: many.turntable(2000))
    assert interrupted(lambda: slow.save(tmp_path / "x.png"))
    assert interrupted(lambda: many.save(tmp_path / "x.gif", frames=2000))
    assert list(tmp_path.iterdir()) == []
    # The interpreter and the module go on as before.
    assert vorlane.Surface(size=(32, 32)).render().shape == (32, 32, 3)


def test_other_threads_run_while_one_draws():
    ticks = []
    done = threading.Event()

    def draw():
        vorlane.Surface(size=(1500, 1500), grid=(600, 300), depth="exact", smooth=2).render()
        done.set()

    thread = threading.Thread(target=draw)
    thread.start()
    while not done.is_set():
        ticks.append(1)
        time.sleep(0.001)
    thread.join()
    assert len(ticks) > 20


def test_threads_drawing_at_once_draw_the_same():
    surfaces = [vorlane.example(name) for name, _ in vorlane.examples()]
    alone = [s.render() for s in surfaces]
    together = [None] * len(surfaces)

    def draw(i):
        together[i] = surfaces[i].render()

    threads = [threading.Thread(target=draw, args=(i,)) for i in range(len(surfaces))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(np.array_equal(a, b) for a, b in zip(alone, together))


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_ten_thousand_runs_hold_no_memory():
    surface = vorlane.Surface(size=(16, 16), grid=(4, 2))
    bad = vorlane.Surface(size=(16, 16), grid=(4, 2), z="1/0")
    for _ in range(500):
        surface.render()
    before = resident_bytes()
    for i in range(10000):
        surface.render()
        if i % 100 == 0:
            try:
                bad.render()
            except vorlane.FormulaError:
                pass
    assert resident_bytes() - before < 4 << 20
