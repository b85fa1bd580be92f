#pragma once

#include <QObject>
#include <QSize>
#include <QTimer>

class QMainWindow;

// The main window's size as the player leaves it. The designed size is the
// first and the smallest; the one stored in the profile is applied within
// the screen; one the player sets is written once it rests (a drag resizes
// many times a second), and before the window goes.
class MainWindowSize : public QObject {
public:
    // `window`'s client area (its central widget) has its designed size as
    // its minimum already.
    explicit MainWindowSize(QMainWindow* window);
    // The program ends (a quit without a close): a size still settling is
    // kept, and there is no window left to report a failed write in.
    ~MainWindowSize() override;

    // The stored size, within the smallest and the screen; none stored or a
    // value that is no size leaves the designed one.
    void applyStored();
    // Resizes the window to `wanted`, within the screen (frame included, as
    // far as it is known) and no smaller than designed.
    void resizeWithinScreen(QSize wanted);
    // The window's frame is known now: a stored size that fitted the screen
    // alone may not with the frame.
    void fitFrame();
    // The client area has a new size (its resize event).
    void clientResized();
    // The window closes: a size still settling is written now.
    void closing();

private:
    // Writes the client area's size when the player has changed it since it
    // was last written or read.
    void store();

    QMainWindow* m_window;
    // The client area's size (pixels) as last read from or written to the profile.
    QSize m_stored;
    // Restarted by every resize; the size is written once it has run out.
    QTimer m_settles;
};
