#include "ui/frmNetzwerk.h"

#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

frmNetzwerk::frmNetzwerk(const settings::NetzEinstellungen& stored, const QStringList& ownAddresses,
                         QWidget* parent, Art art)
    : MarvoltDialog(parent, ui::text::Netzwerkspiel, "dynamite", 4440, 3285), m_stored(stored),
      m_art(art)
{
    optEroeffnen = new QRadioButton(ui::text::SpielEroeffnen, this);
    optEroeffnen->setGeometry(ui::twipsRect(this, 120, 120, 4200, 285));
    labAdressen = new QLabel(ui::text::EigeneAdressen, this);
    labAdressen->setGeometry(ui::twipsRect(this, 420, 435, 3900, 255));
    edAdressen = new QLineEdit(this);
    edAdressen->setGeometry(ui::twipsRect(this, 420, 705, 3900, 315));
    edAdressen->setReadOnly(true); // to read out or copy, never to change
    edAdressen->setText(ownAddresses.join(QStringLiteral(", ")));
    edAdressen->setPlaceholderText(ui::text::KeineAdresse);
    edAdressen->setCursorPosition(0);

    optBeitreten = new QRadioButton(ui::text::SpielBeitreten, this);
    optBeitreten->setGeometry(ui::twipsRect(this, 120, 1155, 4200, 285));
    labAdresse = new QLabel(ui::text::AdresseDesServers, this);
    labAdresse->setGeometry(ui::twipsRect(this, 420, 1470, 3900, 255));
    edAdresse = new QLineEdit(this);
    edAdresse->setGeometry(ui::twipsRect(this, 420, 1740, 3900, 315));
    edAdresse->setMaxLength(launch::MaxAddressLength);
    labAdresse->setBuddy(edAdresse);

    labPort = new QLabel(ui::text::Port, this);
    labPort->setGeometry(ui::twipsRect(this, 120, 2265, 600, 255));
    edPort = new QLineEdit(this);
    edPort->setGeometry(ui::twipsRect(this, 840, 2235, 900, 315));
    edPort->setMaxLength(5);
    edPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*"))), edPort));
    labPort->setBuddy(edPort);
    for (QLabel* label : {labAdressen, labAdresse, labPort})
        ui::fitLabel(label);

    cmdStarten = new QPushButton(ui::text::Starten, this);
    cmdStarten->setGeometry(ui::twipsRect(this, 3120, 2760, 1200, 405));
    cmdAbbruch = new QPushButton(ui::text::Abbruch, this);
    cmdAbbruch->setGeometry(ui::twipsRect(this, 1800, 2760, 1200, 405));
    cmdAbbruch->setAutoDefault(false);
    cmdStarten->setAutoDefault(false);
    cmdStarten->setDefault(true);

    for (auto [widget, name] : {std::pair<QWidget*, const char*>{optEroeffnen, "optEroeffnen"},
                                {edAdressen, "edAdressen"},
                                {optBeitreten, "optBeitreten"},
                                {edAdresse, "edAdresse"},
                                {edPort, "edPort"},
                                {cmdStarten, "cmdStarten"},
                                {cmdAbbruch, "cmdAbbruch"}})
        widget->setObjectName(QLatin1String(name));
    const QList<QWidget*> order{optEroeffnen, edAdressen, optBeitreten, edAdresse,
                                edPort,       cmdStarten, cmdAbbruch};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    (stored.server ? optEroeffnen : optBeitreten)->setChecked(true);
    edAdresse->setText(stored.adresse);
    edAdresse->setCursorPosition(0);
    edPort->setText(art == Art::Quellport ? stored.portQuelle : stored.port);
    (stored.server ? optEroeffnen : optBeitreten)->setFocus();

    // Going to the server's address on purpose (a click, its access key,
    // typing) means joining; passing it with Tab does not.
    edAdresse->installEventFilter(this);
    connect(edAdresse, &QLineEdit::textEdited, optBeitreten,
            [this] { optBeitreten->setChecked(true); });
    connect(cmdStarten, &QPushButton::clicked, this, &frmNetzwerk::cmdStarten_Click);
    connect(cmdAbbruch, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmNetzwerk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edAdresse && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)
            optBeitreten->setChecked(true);
    }
    return MarvoltDialog::eventFilter(watched, event);
}

settings::NetzEinstellungen frmNetzwerk::eingabe() const
{
    settings::NetzEinstellungen typed = m_stored;
    typed.server = optEroeffnen->isChecked();
    typed.adresse = edAdresse->text();
    (m_art == Art::Quellport ? typed.portQuelle : typed.port) = edPort->text();
    return typed;
}

void frmNetzwerk::cmdStarten_Click()
{
    const launch::NetzEingabe checked =
        launch::pruefeNetzSpiel(optEroeffnen->isChecked(), edAdresse->text(), edPort->text());
    if (!checked.spiel) {
        ui::showMessage(this, checked.fehler);
        QLineEdit* field = checked.feld == launch::NetzEingabe::Feld::Port ? edPort : edAdresse;
        field->setFocus();
        field->selectAll();
        return;
    }
    m_spiel = checked.spiel;
    accept();
}
