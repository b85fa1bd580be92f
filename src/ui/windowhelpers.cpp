#include "ui/windowhelpers.h"

#include "ui/drawnicon.h"
#include "ui/frameplacement.h"
#include "ui/texts.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {
double logicalDpi(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}
} // namespace

int twips(const QWidget* widget, int value)
{
    return qRound(value * logicalDpi(widget) / 1440.0);
}

int pixelsToTwips(const QWidget* widget, int pixels)
{
    return qRound(pixels * 1440.0 / logicalDpi(widget));
}

QRect twipsRect(const QWidget* widget, int left, int top, int width, int height)
{
    return {twips(widget, left), twips(widget, top), twips(widget, width), twips(widget, height)};
}

void setFixedClientSize(QWidget* window, int width, int height)
{
    window->setFixedSize(twips(window, width), twips(window, height));
}

void fitLabel(QLabel* label)
{
    const int need =
        label->fontMetrics().horizontalAdvance(label->text().remove(QLatin1Char('&'))) +
        2 * label->margin();
    QRect r = label->geometry();
    int missing = need - r.width();
    if (missing <= 0)
        return;
    // Stay clear of the parent's edges (a frame draws its border there).
    constexpr int Margin = 3;
    const int parentWidth =
        label->parentWidget() ? label->parentWidget()->width() : r.right() + missing + Margin;
    const int roomLeft = std::max(0, r.left() - Margin);
    const int roomRight = std::max(0, parentWidth - 1 - Margin - r.right());
    // Grow away from the edge the text holds to first, then the other way.
    int left = 0, right = 0;
    if (label->alignment() & Qt::AlignRight) {
        left = std::min(missing, roomLeft);
        right = std::min(missing - left, roomRight);
    } else if (label->alignment() & Qt::AlignHCenter) {
        left = std::min(missing / 2, roomLeft);
        right = std::min(missing - left, roomRight);
    } else {
        right = std::min(missing, roomRight);
        left = std::min(missing - right, roomLeft);
    }
    r.adjust(-left, 0, right, 0);
    label->setGeometry(r);
}

QFont windowFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(8);
    return font;
}

void centreOver(QWidget* dialog, const QWidget* mainWindow)
{
    if (!mainWindow)
        return;
    centreIn(dialog, outerRect(mainWindow));
}

void showMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, ui::text::ProgramName, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool askYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, ui::text::ProgramName, text, QMessageBox::NoButton,
                    parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(ui::text::Ja, QMessageBox::YesRole);
    QPushButton* no = box.addButton(ui::text::Nein, QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QIcon windowIcon(const char* name)
{
    // X is handed the sizes up to 128 px, those a title bar, a task list and
    // a window switcher use; reading the 256 px drawing as well would cost
    // more than all those together.
    const QList<int> sizes{MARVOLT_ICON_SIZES};
    const auto handed = std::upper_bound(sizes.cbegin(), sizes.cend(), 128) - sizes.cbegin();
    return QIcon(
        new DrawnIconEngine(QStringLiteral(":/icons"), QLatin1String(name), sizes, handed));
}

QIcon smallIcon(const char* name)
{
    return QIcon(new DrawnIconEngine(QStringLiteral(":/icons"), QLatin1String(name), {16}, 1));
}

} // namespace ui
