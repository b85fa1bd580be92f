#include "ui/netzwerkframe.h"

#include "settings/einstellungen.h"
#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <cmath>

void NetzwerkCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

namespace {
// A player count is a whole number from 2 to 9.
bool isValidCount(double value)
{
    return value >= 2 && value < 10 && value == std::floor(value);
}
} // namespace

NetzwerkFrame::NetzwerkFrame(QWidget* parent) : QGroupBox(ui::text::NetzwerkEinstellungen, parent)
{
    labAnzahl = new QLabel(ui::text::AnzahlSpieler, this);
    labAnzahl->setObjectName(QStringLiteral("labAnzahl"));
    labAnzahl->setAlignment(Qt::AlignRight | Qt::AlignTop);
    labAnzahl->setGeometry(ui::twipsRect(this, 840, 540, 1155, 255));

    edAnzahl = new QLineEdit(this);
    edAnzahl->setObjectName(QStringLiteral("edAnzahl"));
    edAnzahl->setMaxLength(1);
    edAnzahl->setGeometry(ui::twipsRect(this, 2100, 510, 435, 285));
    labAnzahl->setBuddy(edAnzahl);

    sliderAnzahl = new QSlider(Qt::Horizontal, this);
    sliderAnzahl->setObjectName(QStringLiteral("sliderAnzahl"));
    sliderAnzahl->setRange(2, 9);
    sliderAnzahl->setSingleStep(1);
    sliderAnzahl->setPageStep(1);
    sliderAnzahl->setTickPosition(QSlider::TicksBelow);
    sliderAnzahl->setTickInterval(1);
    sliderAnzahl->setValue(2);
    sliderAnzahl->setGeometry(ui::twipsRect(this, 150, 840, 2415, 405));

    Label1 = new QLabel(ui::text::Spielername, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1->setGeometry(ui::twipsRect(this, 150, 1290, 900, 225));

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(10);
    edName->setGeometry(ui::twipsRect(this, 1140, 1260, 1395, 285));
    Label1->setBuddy(edName);

    ui::fitLabel(labAnzahl);
    ui::fitLabel(Label1);

    edAnzahl->installEventFilter(this);
    connect(edAnzahl, &QLineEdit::textChanged, this, &NetzwerkFrame::edAnzahl_Change);
    // actionTriggered comes from the user only (clicks, keys, drags), never from setValue.
    connect(sliderAnzahl, &QSlider::actionTriggered, this, &NetzwerkFrame::sliderAnzahl_Moved);
    connect(edName, &QLineEdit::textChanged, this, &NetzwerkFrame::playerNameChanged);
}

void NetzwerkFrame::assignAnzahl(const QString& text)
{
    if (isValidCount(settings::numericValue(text)))
        edAnzahl->setText(text);
    else // the box's own rule would put the slider's value in; do it on the whole text
        edAnzahl->setText(QString::number(sliderAnzahl->value()));
}

void NetzwerkFrame::edAnzahl_Change()
{
    const double value = settings::numericValue(edAnzahl->text());
    if (isValidCount(value))
        sliderAnzahl->setValue(int(value));
    else
        edAnzahl->setText(QString::number(sliderAnzahl->value())); // runs this rule again
    selectFirstDigit();
    if (const settings::WriteReport report = settings::writeAnzahlSpieler(
            QString::number(int(settings::numericValue(edAnzahl->text())))))
        ui::showMessage(this, *report);
}

void NetzwerkFrame::sliderAnzahl_Moved()
{
    // The action has moved the thumb; the value follows after this signal.
    edAnzahl->setText(QString::number(sliderAnzahl->sliderPosition()));
}

void NetzwerkFrame::selectFirstDigit()
{
    edAnzahl->setSelection(0, 1);
}

bool NetzwerkFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edAnzahl && event->type() == QEvent::FocusIn) {
        selectFirstDigit();
        // A click into the box places the cursor after focusing it: select again then.
        QTimer::singleShot(0, edAnzahl, [this] { selectFirstDigit(); });
    }
    return QGroupBox::eventFilter(watched, event);
}
