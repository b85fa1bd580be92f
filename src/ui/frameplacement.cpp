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
    const QMargins frame = frameMargins(window);
    const QSize outer = window->size().grownBy(frame);
    const QPoint outerTopLeft(area.left() + (area.width() / 2 - outer.width() / 2),
                              area.top() + (area.height() / 2 - outer.height() / 2));
    // Placed by its client area, with the frame just read: move() would place
    // the frame by the widget's own record of it, which can lag behind.
    window->setGeometry(QRect(outerTopLeft + QPoint(frame.left(), frame.top()), window->size()));
}

FramePlacement::FramePlacement(QWidget* window, std::function<void()> place)
    : QObject(window), m_window(window), m_place(std::move(place))
{
    window->installEventFilter(this);
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched != m_window || m_placedWith)
            break;
        // The native window tells when it has been mapped and exposed, and
        // only then has a window manager drawn (and told) the frame.
        if (QWindow* handle = m_window->windowHandle())
            handle->installEventFilter(this);
        placeIfFrameChanged();
        break;
    case QEvent::Expose:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        if (m_placedWith)
            placeIfFrameChanged();
        break;
    default:
        break;
    }
    return false;
}

void FramePlacement::placeIfFrameChanged()
{
    // A maximised window fills the screen however its frame is drawn (many
    // window managers drop the borders then); placing it would undo that.
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (const QMargins frame = frameMargins(m_window); frame != m_placedWith) {
        m_placedWith = frame;
        m_place();
    }
}

} // namespace ui
