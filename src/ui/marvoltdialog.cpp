#include "ui/marvoltdialog.h"

#include "ui/windowhelpers.h"

#include <QIcon>

MarvoltDialog::MarvoltDialog(QWidget* parent, const QString& caption, const char* icon,
                             int widthTwips, int heightTwips)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowIcon(QIcon(ui::iconPath(icon)));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(ui::windowFont());
    ui::setFixedClientSize(this, widthTwips, heightTwips);
}

void MarvoltDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        if (const QWidget* over = parentWidget())
            ui::centreOver(this, over->window());
        Form_Load();
    }
}
