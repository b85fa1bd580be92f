#pragma once

#include <QIcon>
#include <QRect>
#include <QString>

class QWidget;
class QFont;
class QLabel;

// Small helpers every window uses: the twips layout, centring, message boxes.
namespace ui {

// Twips (1/1440 inch) to pixels at the widget's logical DPI (15 twips a pixel at 96 dpi).
int twips(const QWidget* widget, int value);
QRect twipsRect(const QWidget* widget, int left, int top, int width, int height);
// Pixels back to twips at the widget's logical DPI.
int pixelsToTwips(const QWidget* widget, int pixels);
// Sets the widget's client size in twips and fixes it.
void setFixedClientSize(QWidget* window, int width, int height);

// Widens a label whose text does not fit its designed width (the system's face
// is wider than the one the layout was drawn for), keeping the edge its
// alignment holds to, within its parent.
void fitLabel(QLabel* label);

// The 8-point sans-serif face the windows use.
QFont windowFont();

// Centres `dialog` over `mainWindow`, outer sizes (frame and title) included.
void centreOver(QWidget* dialog, const QWidget* mainWindow);

// A modal box captioned "Marvolt" with the one text and an OK button only.
void showMessage(QWidget* parent, const QString& text);
// A modal question captioned "Marvolt" with the buttons Ja and Nein; Nein is
// the default and Esc's answer. True for Ja.
[[nodiscard]] bool askYesNo(QWidget* parent, const QString& text);

// The icons drawn in resources/icons, as the PNGs the build draws from them.
// The icon a window shows, at every size the build draws.
QIcon windowIcon(const char* name);
// An icon of one 16 px drawing, for list rows.
QIcon smallIcon(const char* name);

} // namespace ui
