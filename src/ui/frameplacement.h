#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

namespace ui {

// The window's frame (borders, title bar) as the window system reports it;
// none before the window has been shown.
QMargins frameMargins(const QWidget* window);
// The window's outer rectangle: its geometry with the frame around it.
QRect outerRect(const QWidget* window);
// Moves `window` so that its outer rectangle is centred in `area`.
void centreIn(QWidget* window, const QRect& area);

// Places a window by its outer size at its first show, and again whenever the
// window system reports a frame of another size than the one it was placed
// with: a window manager tells the frame only after the window has been
// mapped. A window the user has moved keeps its place, as its frame stays the same.
class FramePlacement : public QObject {
public:
    // `place` moves the window; it is called with the window's current frame known.
    FramePlacement(QWidget* window, std::function<void()> place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeIfFrameChanged();

    QWidget* m_window;
    std::function<void()> m_place;
    std::optional<QMargins> m_placedWith;
};

} // namespace ui
