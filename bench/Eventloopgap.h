// How long the event loop stalled at worst: the largest gap between the ticks of a 10 ms timer,
// measured from the object's making.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class EventLoopGap {
  public:
    EventLoopGap() {
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [this] { Mark(); });
        clock.start();
        tick.start();
    }
    // Milliseconds since the making.
    qint64 Elapsed() const { return clock.elapsed(); }
    // The largest gap so far in milliseconds, the time since the last tick included.
    qint64 Largest() {
        Mark();
        return gap;
    }

  private:
    void Mark() {
        const qint64 now = clock.elapsed();
        gap = std::max(gap, now - last);
        last = now;
    }

    QElapsedTimer clock;
    QTimer tick;
    qint64 last = 0;
    qint64 gap = 0;
};
