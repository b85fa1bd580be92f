#include "ui/frmNetzwerk.h"

#include "launch/mapshare.h"
#include "transfer/protocol.h"
#include "transfer/texts.h"
#include "ui/texts.h"
#include "ui/windowhelpers.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

frmNetzwerk::frmNetzwerk(const settings::NetzEinstellungen& stored, const QStringList& ownAddresses,
                         QWidget* parent, Art art)
    : MarvoltDialog(parent, ui::text::Netzwerkspiel, "dynamite", 4440, 4440), m_stored(stored),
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
    // Every player, the host too, joins a tunnel server elsewhere: only
    // DOSBox's tunnel has one.
    optUeberServer = new QRadioButton(ui::text::UeberEinenServer, this);
    optUeberServer->setGeometry(ui::twipsRect(this, 120, 1440, 4200, 285));
    optUeberServer->setVisible(art == Art::Tunnel);
    labAdresse = new QLabel(ui::text::AdresseDesServers, this);
    labAdresse->setGeometry(ui::twipsRect(this, 420, 1785, 3900, 255));
    edAdresse = new QLineEdit(this);
    edAdresse->setGeometry(ui::twipsRect(this, 420, 2055, 3900, 315));
    edAdresse->setMaxLength(launch::MaxAddressLength);
    labAdresse->setBuddy(edAdresse);

    labPort = new QLabel(ui::text::Port, this);
    labPort->setGeometry(ui::twipsRect(this, 120, 2580, 600, 255));
    edPort = new QLineEdit(this);
    edPort->setGeometry(ui::twipsRect(this, 840, 2550, 900, 315));
    edPort->setMaxLength(5);
    edPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*"))), edPort));
    labPort->setBuddy(edPort);
    for (QLabel* label : {labAdressen, labAdresse, labPort})
        ui::fitLabel(label);

    // The host's map, once a join asks for it.
    labKarte = new QLabel(this);
    labKarte->setGeometry(ui::twipsRect(this, 120, 2955, 4200, 570));
    labKarte->setWordWrap(true);
    barKarte = new QProgressBar(this);
    barKarte->setGeometry(ui::twipsRect(this, 120, 3540, 4200, 225));
    barKarte->setTextVisible(false);
    barKarte->hide();

    cmdStarten = new QPushButton(ui::text::Starten, this);
    cmdStarten->setGeometry(ui::twipsRect(this, 3120, 3915, 1200, 405));
    cmdAbbruch = new QPushButton(ui::text::Abbruch, this);
    cmdAbbruch->setGeometry(ui::twipsRect(this, 1800, 3915, 1200, 405));
    cmdAbbruch->setAutoDefault(false);
    cmdStarten->setAutoDefault(false);
    cmdStarten->setDefault(true);

    for (auto [widget, name] : {std::pair<QWidget*, const char*>{optEroeffnen, "optEroeffnen"},
                                {edAdressen, "edAdressen"},
                                {optBeitreten, "optBeitreten"},
                                {optUeberServer, "optUeberServer"},
                                {edAdresse, "edAdresse"},
                                {edPort, "edPort"},
                                {cmdStarten, "cmdStarten"},
                                {cmdAbbruch, "cmdAbbruch"}})
        widget->setObjectName(QLatin1String(name));
    const QList<QWidget*> order{optEroeffnen, edAdressen, optBeitreten, optUeberServer,
                                edAdresse,    edPort,     cmdStarten,   cmdAbbruch};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    QRadioButton* const chosen = stored.ueberServer && art == Art::Tunnel ? optUeberServer
                                 : stored.server                        ? optEroeffnen
                                                                        : optBeitreten;
    chosen->setChecked(true);
    // Through a server nobody's map is checked: the window says so.
    const auto sayServer = [this] {
        if (!m_fetch)
            labKarte->setText(optUeberServer->isChecked() ? ui::text::GleicheKarteSelbst
                                                          : QString());
    };
    connect(optUeberServer, &QRadioButton::toggled, this, sayServer);
    sayServer();
    edAdresse->setText(stored.adresse);
    edAdresse->setCursorPosition(0);
    edPort->setText(art == Art::Quellport ? stored.portQuelle : stored.port);
    chosen->setFocus();

    // Going to the server's address on purpose (a click, its access key,
    // typing) means joining; passing it with Tab does not.
    edAdresse->installEventFilter(this);
    connect(edAdresse, &QLineEdit::textEdited, optBeitreten, [this] {
        if (!optUeberServer->isChecked())
            optBeitreten->setChecked(true);
    });
    connect(cmdStarten, &QPushButton::clicked, this, &frmNetzwerk::cmdStarten_Click);
    connect(cmdAbbruch, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, [this] {
        if (m_fetch)
            m_fetch->cancel();
    });
}

void frmNetzwerk::setKartenpruefung(const transfer::FetchRequest& request,
                                    std::unique_ptr<transfer::LocalMaps> local)
{
    m_check = request;
    m_local = std::move(local);
}

bool frmNetzwerk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edAdresse && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) &&
            !optUeberServer->isChecked())
            optBeitreten->setChecked(true);
    }
    return MarvoltDialog::eventFilter(watched, event);
}

settings::NetzEinstellungen frmNetzwerk::eingabe() const
{
    settings::NetzEinstellungen typed = m_stored;
    typed.server = optEroeffnen->isChecked();
    typed.ueberServer = optUeberServer->isChecked();
    typed.adresse = edAdresse->text();
    (m_art == Art::Quellport ? typed.portQuelle : typed.port) = edPort->text();
    return typed;
}

void frmNetzwerk::cmdStarten_Click()
{
    const launch::NetzEingabe checked =
        optUeberServer->isChecked()
            ? launch::pruefeServerSpiel(edAdresse->text(), edPort->text())
            : launch::pruefeNetzSpiel(optEroeffnen->isChecked(), edAdresse->text(), edPort->text());
    if (!checked.spiel) {
        ui::showMessage(this, checked.fehler);
        QLineEdit* field = checked.feld == launch::NetzEingabe::Feld::Port ? edPort : edAdresse;
        field->setFocus();
        field->selectAll();
        return;
    }
    m_spiel = checked.spiel;
    if (m_check && !m_spiel->server() && !m_spiel->ueberServer()) {
        checkHostsMap(*m_spiel);
        return;
    }
    accept();
}

void frmNetzwerk::checkHostsMap(const launch::NetzSpiel& spiel)
{
    transfer::FetchRequest request = *m_check;
    request.host = spiel.address();
    request.port = transfer::manifestPortFor(spiel.port());
    m_fetch = std::make_unique<transfer::MapFetch>(request, *m_local);
    cmdStarten->setEnabled(false);
    labKarte->setText(ui::text::KarteWirdGefragt.arg(spiel.address()));
    connect(m_fetch.get(), &transfer::MapFetch::manifestArrived, this, [this] {
        const transfer::FileFacts& map = m_fetch->manifest().map;
        const QString size = QString::number((map.size + 1023) / 1024);
        const bool here = m_fetch->bytesToFetch() == 0;
        labKarte->setText((here ? ui::text::KarteLiegtHier : ui::text::KarteWirdGeholt)
                              .arg(map.name, size));
        barKarte->setVisible(!here);
    });
    connect(m_fetch.get(), &transfer::MapFetch::progress, this, [this](qint64 done, qint64 total) {
        barKarte->setMaximum(1000);
        barKarte->setValue(total > 0 ? int(done * 1000 / total) : 1000);
    });
    connect(m_fetch.get(), &transfer::MapFetch::finished, this, &frmNetzwerk::fetchFinished,
            Qt::QueuedConnection);
    m_fetch->start();
}

void frmNetzwerk::fetchFinished()
{
    std::unique_ptr<transfer::MapFetch> fetch = std::move(m_fetch);
    cmdStarten->setEnabled(true);
    barKarte->hide();
    switch (fetch->outcome()) {
    case transfer::MapFetch::Outcome::Ready: {
        QString why;
        if (std::optional<launch::FetchedMap> map = launch::fetchedMap(*fetch, &why)) {
            m_joined = std::make_shared<launch::FetchedMap>(std::move(*map));
            accept();
            return;
        }
        labKarte->clear();
        ui::showMessage(this, why);
        return;
    }
    case transfer::MapFetch::Outcome::Unreachable:
        labKarte->clear();
        if (ui::askYesNo(this, transfer::text::JoinUnchecked.arg(
                                   m_spiel->address(),
                                   QString::number(transfer::manifestPortFor(m_spiel->port())))))
            accept();
        return;
    case transfer::MapFetch::Outcome::Refused:
        labKarte->clear();
        if (!fetch->message().isEmpty()) // empty: cancelled
            ui::showMessage(this, fetch->message());
        return;
    case transfer::MapFetch::Outcome::Running:
        break;
    }
}
