// Counts the paint events a widget receives, keeps the rectangle each one
// paints and calls onPaint, when set, before the widget paints.
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

#include <functional>

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* Target) { Target->installEventFilter(this); }
    int count = 0;
    QList<QRect> rects;
    std::function<void(const QRect& Painted)> onPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            rects << static_cast<QPaintEvent*>(event)->rect();
            if (onPaint)
                onPaint(rects.back());
        }
        return false;
    }
};
