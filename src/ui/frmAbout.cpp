#include "ui/frmAbout.h"

#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

frmAbout::frmAbout(QWidget* parent)
    : MarvoltDialog(parent, ui::text::ProgramName, "sun", 3045, 1500)
{
    // The labels reach a little past the right edge; their text is centred
    // over their own width.
    Label1 = new QLabel(ui::text::Version, this);
    Label1->setGeometry(ui::twipsRect(this, 0, 150, 3075, 465));
    Label1->setAlignment(Qt::AlignCenter);
    QFont big = ui::windowFont();
    big.setPointSizeF(13.5);
    big.setBold(true);
    Label1->setFont(big);
    ui::fitLabel(Label1);
    Command1 = new QPushButton(ui::text::Ok, this);
    Command1->setGeometry(ui::twipsRect(this, 2100, 990, 855, 405));
    Command1->setAutoDefault(false);
    Command1->setDefault(true);
    Label2 = new QLabel(ui::text::Purpose, this);
    Label2->setGeometry(ui::twipsRect(this, 0, 600, 3105, 225));
    Label2->setAlignment(Qt::AlignCenter);
    ui::fitLabel(Label2);

    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // Esc presses "Ok" as Enter does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Command1->click();
        return;
    }
    MarvoltDialog::keyPressEvent(event);
}
