#include "ui/marvoltdialog.h"

#include "ui/frameplacement.h"
#include "ui/windowhelpers.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>

MarvoltDialog::MarvoltDialog(QWidget* parent, const QString& caption, const char* icon,
                             int widthTwips, int heightTwips)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowIcon(ui::windowIcon(icon));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(ui::windowFont());
    ui::setFixedClientSize(this, widthTwips, heightTwips);
    new ui::FramePlacement(this, [this] {
        if (const QWidget* over = parentWidget())
            ui::centreOver(this, over->window());
    });
}

void MarvoltDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // A button that is not auto-default passes Enter on to the dialog,
        // which would press the default button instead of the focused one.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
            if (focused->isEnabled())
                focused->click();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void MarvoltDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load(); // the placement has centred the dialog already
    }
}
