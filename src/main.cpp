#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvolt"));
    frmMain window;
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
