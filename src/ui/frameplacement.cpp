#include "ui/frameplacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

QMargins frameMargins(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QRect outerRect(const QWidget* window)
{
    return window->geometry().marginsAdded(frameMargins(window));
}

void centreIn(QWidget* window, const QRect& area)
{
    const QRect outer = outerRect(window);
    // move() places the outer top-left corner of a window.
    window->move(area.left() + (area.width() / 2 - outer.width() / 2),
                 area.top() + (area.height() / 2 - outer.height() / 2));
}

FramePlacement::FramePlacement(QWidget* window, std::function<void()> place)
    : QObject(window), m_window(window), m_place(std::move(place))
{
    window->installEventFilter(this);
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        // The first show places the window; afterwards only a frame that
        // turned out to be of another size does.
        if (event->type() != QEvent::Show && !m_placedWith)
            break;
        if (const QMargins frame = frameMargins(m_window); frame != m_placedWith) {
            m_placedWith = frame;
            m_place();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace ui
