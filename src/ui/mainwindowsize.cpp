/*
 * Keeps the main window's size between runs, storing the client area in twips without the menu
 * bar. A resize of the visible window to a size other than m_stored restarts a 400 ms timer, and
 * store() runs when it expires or when the window closes first. m_stored holds the client size
 * that counts as already known; comparing against it keeps the program's own resizes from being
 * written back.
 */
#include "ui/mainwindowsize.h"

#include "settings/einstellungen.h"
#include "ui/frameplacement.h"
#include "ui/windowhelpers.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

MainWindowSize::MainWindowSize(QMainWindow* window) : m_window(window)
{
    // The client area below the menu bar, plus the menu bar.
    QWidget* client = window->centralWidget();
    const QSize designed(client->minimumWidth(),
                         client->minimumHeight() + window->menuBar()->sizeHint().height());
    window->setMinimumSize(designed);
    window->resize(designed);
    // Until a stored size is applied, the designed size counts as known, so showing the window at
    // it starts no timer.
    m_stored = client->minimumSize();
    m_settles.setSingleShot(true);
    m_settles.setInterval(400);
    connect(&m_settles, &QTimer::timeout, this, &MainWindowSize::store);
}

MainWindowSize::~MainWindowSize()
{
    // An active timer means a size not yet written; the window and its central widget must still
    // exist here.
    if (m_settles.isActive())
        (void)settings::writeFenstergroesse(
            {ui::pixelsToTwips(m_window, m_window->centralWidget()->width()),
             ui::pixelsToTwips(m_window, m_window->centralWidget()->height())});
}

void MainWindowSize::applyStored()
{
    const std::optional<QSize> stored = settings::readFenstergroesse();
    if (!stored)
        return;
    resizeWithinScreen({ui::twips(m_window, stored->width()),
                        ui::twips(m_window, stored->height()) +
                            m_window->menuBar()->sizeHint().height()});
}

void MainWindowSize::resizeWithinScreen(QSize wanted)
{
    if (const QScreen* screen = m_window->screen())
        wanted = wanted.boundedTo(
            screen->availableGeometry().size().shrunkBy(ui::frameMargins(m_window)));
    // Comes after the screen limit, so the minimum wins: with room for 500 pixels and a minimum of
    // 600, the width is 600.
    wanted = wanted.expandedTo(m_window->minimumSize());
    m_window->resize(wanted);
    // The program's own choice, not the player's: nothing to write. (A hidden
    // window's layout follows only at its show, so the client area is worked out.)
    m_stored = wanted - QSize(0, m_window->menuBar()->sizeHint().height());
}

void MainWindowSize::fitFrame()
{
    if (const QScreen* screen = m_window->screen()) {
        const QSize room =
            screen->availableGeometry().size().shrunkBy(ui::frameMargins(m_window));
        if (m_window->width() > room.width() || m_window->height() > room.height())
            resizeWithinScreen(m_window->size());
    }
}

void MainWindowSize::clientResized()
{
    if (m_window->isVisible() && m_window->centralWidget()->size() != m_stored)
        m_settles.start();
}

void MainWindowSize::closing()
{
    if (m_settles.isActive())
        store();
}

void MainWindowSize::store()
{
    m_settles.stop();
    // A maximised window's size is the screen's, not one the player chose.
    const QSize client = m_window->centralWidget()->size();
    if (m_window->windowState() &
            (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized) ||
        client == m_stored)
        return;
    // Set before the write, so resting at the same size again does not repeat a failed write and
    // its message.
    m_stored = client;
    if (const settings::WriteReport report = settings::writeFenstergroesse(
            {ui::pixelsToTwips(m_window, client.width()),
             ui::pixelsToTwips(m_window, client.height())}))
        ui::showMessage(m_window, *report);
}
