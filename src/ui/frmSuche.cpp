/*
 * Searches the map collection in a window of its own and sends the chosen map on through signals.
 * Opening the index on first show creates m_index and m_runner, then fills the folder list and
 * runs the first search. The runner updates the index in the background and reports back through
 * progress, committed and finished, while text and filter changes ask the model again at once. A
 * selected map is checked against its file before it is shown or passed on, which can refresh the
 * list; pointers to rows do not outlive such a refresh, so the code copies a row or its id first.
 */
#include "ui/frmSuche.h"

#include "index/texts.h"
#include "platform/paths.h"
#include "platform/treewalk.h"
#include "ui/mapfacts.h"
#include "ui/suchmodel.h"
#include "ui/windowhelpers.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

namespace text {
// The letters after & are the access keys. They differ across all captions of this window, which
// is why one has its mark on the second letter; a new caption needs a letter not yet taken.
const QString Titel = QStringLiteral("Karten suchen");
const QString Suchen = QStringLiteral("Name, Ordner, Archiv, Titel oder Autor");
const QString Dukematch = QStringLiteral("&Dukematch");
const QString Koop = QStringLiteral("&Co-op");
const QString Dos = QStringLiteral("&Passt zum DOS-Spiel");
const QString Favoriten = QStringLiteral("&Favoriten");
const QString Zuletzt = QStringLiteral("&Zuletzt gespielt");
const QString Doppelt = QStringLiteral("D&oppelte");
const QString OrdnerHinzu = QStringLiteral("Ordner &hinzufügen…");
const QString OrdnerEntfernen = QStringLiteral("Ordner &entfernen");
const QString ZurKarte = QStringLiteral("Zur &Karte");
const QString MapHandler = QStringLiteral("&MAP- Handler…");
const QString SpielStarten = QStringLiteral("&Spiel starten");
const QString Spielverzeichnis = QStringLiteral("%1 (Spielverzeichnis)");
const QString Gelesen = QStringLiteral("%1 von ~%2 Karten gelesen");
const QString Fertig = QStringLiteral("%1 Karten in der Sammlung");
const QString Treffer = QStringLiteral("%1 Treffer");
const QString MehrTreffer = QStringLiteral("über %1 Treffer");
const QString Unlesbar = QStringLiteral("%1 Ordner konnten nicht gelesen werden.");
const QString EinUnlesbar = QStringLiteral("1 Ordner konnte nicht gelesen werden.");
const QString OrdnerWaehlen = QStringLiteral("Ordner zur Sammlung hinzufügen");
const QString KeinText = QStringLiteral("Keine Karte gewählt.");
} // namespace text

QString number(qint64 n)
{
    // Groups digits in the German way whatever the system's language: 12345 becomes "12.345".
    return QLocale(QLocale::German).toString(n);
}

} // namespace

// Qt::Window gives a window of its own although the parent still owns it. The controls must exist
// before connectReactions, which uses their pointers and the table's selection model.
frmSuche::frmSuche(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSuche"));
    setWindowTitle(text::Titel);
    setWindowIcon(ui::windowIcon("mapbox"));
    setFont(ui::windowFont());
    buildControls();
    connectReactions();
    resize(920, 540);
}

frmSuche::~frmSuche() = default;

void frmSuche::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    edSuche = new QLineEdit(this);
    edSuche->setPlaceholderText(text::Suchen);
    edSuche->setClearButtonEnabled(true);
    layout->addWidget(edSuche);

    auto* filters = new QHBoxLayout;
    // Each pair holds the address of a member and its caption, so the loop can create the box and
    // store it in the member. The order here is the order on screen.
    for (auto [box, caption] : {std::pair{&chkDukematch, &text::Dukematch}, {&chkKoop, &text::Koop},
                                {&chkDos, &text::Dos}, {&chkFavoriten, &text::Favoriten},
                                {&chkZuletzt, &text::Zuletzt}, {&chkDoppelt, &text::Doppelt}}) {
        *box = new QCheckBox(*caption, this);
        filters->addWidget(*box);
    }
    filters->addStretch();
    labTreffer = new QLabel(this);
    filters->addWidget(labTreffer);
    layout->addLayout(filters);

    auto* split = new QSplitter(this);
    m_model = new SuchModel(this);
    // The model can add rows to a list already shown, and the hit count has to follow.
    connect(m_model, &SuchModel::rowsInserted, this, &frmSuche::showCount);
    tblKarten = new QTableView(split);
    // Setting the model also creates the selection model that connectReactions connects to.
    // Setting another model later would replace it and cut showSelected off.
    tblKarten->setModel(m_model);
    tblKarten->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblKarten->setSelectionMode(QAbstractItemView::SingleSelection);
    tblKarten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblKarten->verticalHeader()->hide();
    tblKarten->verticalHeader()->setDefaultSectionSize(tblKarten->fontMetrics().height() + 6);
    tblKarten->setWordWrap(false);
    // No column chosen: the best matches first.
    tblKarten->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the column the indicator points to, so the indicator
    // had to be cleared before this line.
    tblKarten->setSortingEnabled(true);
    // Lets further clicks on a header take the sorting away again, which brings back the order by
    // best match.
    tblKarten->horizontalHeader()->setSortIndicatorClearable(true);
    // Column widths count in widths of the letter M and so grow with the font: at 12 pixels per M,
    // a width of 10 gives 120 pixels.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    for (auto [column, width] : {std::pair{SuchModel::Stern, 2}, {SuchModel::Name, 10},
                                 {SuchModel::TitelAutor, 14}, {SuchModel::Ort, 16},
                                 {SuchModel::Version, 5}, {SuchModel::Dukematch, 3},
                                 {SuchModel::Koop, 4}, {SuchModel::Dos, 4},
                                 {SuchModel::Gespielt, 14}})
        tblKarten->setColumnWidth(column, width * em);
    auto* side = new QWidget(split);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    labVorschau = new QLabel(side);
    labVorschau->setAlignment(Qt::AlignCenter);
    labVorschau->setMinimumSize(280, 280);
    labText = new QLabel(text::KeinText, side);
    labText->setWordWrap(true);
    // The text is read as markup, so whatever showSelected puts in from maps and paths has to be
    // escaped.
    labText->setTextFormat(Qt::RichText);
    labText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    sideLayout->addWidget(labVorschau);
    sideLayout->addWidget(labText, 1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* status = new QHBoxLayout;
    barIndex = new QProgressBar(this);
    barIndex->setTextVisible(false);
    barIndex->setMaximumWidth(200);
    labIndex = new QLabel(this);
    status->addWidget(barIndex);
    status->addWidget(labIndex, 1);
    layout->addLayout(status);
    labHinweis = new QLabel(this);
    labHinweis->setWordWrap(true);
    labHinweis->hide();
    layout->addWidget(labHinweis);

    auto* bottom = new QHBoxLayout;
    lstOrdner = new QListWidget(this);
    lstOrdner->setMaximumHeight(fontMetrics().height() * 4);
    bottom->addWidget(lstOrdner, 1);
    auto* folderButtons = new QVBoxLayout;
    cmdOrdnerHinzu = new QPushButton(text::OrdnerHinzu, this);
    cmdOrdnerEntfernen = new QPushButton(text::OrdnerEntfernen, this);
    cmdOrdnerEntfernen->setEnabled(false);
    folderButtons->addWidget(cmdOrdnerHinzu);
    folderButtons->addWidget(cmdOrdnerEntfernen);
    folderButtons->addStretch();
    bottom->addLayout(folderButtons);
    bottom->addStretch();
    auto* mapButtons = new QVBoxLayout;
    cmdZurKarte = new QPushButton(text::ZurKarte, this);
    cmdMapHandler = new QPushButton(text::MapHandler, this);
    cmdSpielStarten = new QPushButton(text::SpielStarten, this);
    // These need a selected map, and showSelected switches them on when there is one.
    for (QPushButton* button : {cmdZurKarte, cmdMapHandler, cmdSpielStarten}) {
        button->setEnabled(false);
        mapButtons->addWidget(button);
    }
    bottom->addLayout(mapButtons);
    layout->addLayout(bottom);

    for (auto [widget, name] :
         {std::pair<QWidget*, const char*>{edSuche, "edSuche"}, {chkDukematch, "chkDukematch"},
          {chkKoop, "chkKoop"}, {chkDos, "chkDos"}, {chkFavoriten, "chkFavoriten"},
          {chkZuletzt, "chkZuletzt"}, {chkDoppelt, "chkDoppelt"}, {tblKarten, "tblKarten"},
          {labVorschau, "labVorschau"}, {labText, "labText"}, {labTreffer, "labTreffer"},
          {barIndex, "barIndex"}, {labIndex, "labIndex"}, {labHinweis, "labHinweis"},
          {lstOrdner, "lstOrdner"}, {cmdOrdnerHinzu, "cmdOrdnerHinzu"},
          {cmdOrdnerEntfernen, "cmdOrdnerEntfernen"}, {cmdZurKarte, "cmdZurKarte"},
          {cmdMapHandler, "cmdMapHandler"}, {cmdSpielStarten, "cmdSpielStarten"}})
        widget->setObjectName(QLatin1String(name));
    // The search field and the table share one filter, which tells them apart by `watched`.
    edSuche->installEventFilter(this);
    tblKarten->installEventFilter(this);
}

void frmSuche::connectReactions()
{
    connect(edSuche, &QLineEdit::textChanged, this, &frmSuche::search);
    for (QCheckBox* box : {chkDukematch, chkKoop, chkDos, chkFavoriten, chkZuletzt, chkDoppelt})
        connect(box, &QCheckBox::toggled, this, &frmSuche::search);
    connect(tblKarten->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmSuche::showSelected);
    // A model reset drops the selection without a selectionChanged signal. Without this connection
    // the text, preview and buttons would go on showing a map that is no longer selected.
    connect(m_model, &QAbstractItemModel::modelReset, this, &frmSuche::showSelected);
    connect(tblKarten, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == SuchModel::Stern)
            m_model->toggleStar(index.row());
    });
    connect(tblKarten, &QAbstractItemView::doubleClicked, this,
            [this] { whenSelected(&frmSuche::goToMap); });
    connect(cmdZurKarte, &QPushButton::clicked, this, [this] { whenSelected(&frmSuche::goToMap); });
    connect(cmdSpielStarten, &QPushButton::clicked, this,
            [this] { whenSelected(&frmSuche::startMap); });
    connect(cmdMapHandler, &QPushButton::clicked, this,
            [this] { whenSelected(&frmSuche::handleMap); });
    connect(cmdOrdnerHinzu, &QPushButton::clicked, this, &frmSuche::addFolder);
    connect(cmdOrdnerEntfernen, &QPushButton::clicked, this, &frmSuche::removeFolder);
    // With a game directory set, row 0 is that directory and cannot be removed, so removal starts
    // at row 1. Without one, row 0 is already an added folder. No current row gives -1, which
    // disables the button.
    connect(lstOrdner, &QListWidget::currentRowChanged, this,
            [this](int row) { cmdOrdnerEntfernen->setEnabled(row > 0 || (row == 0 && m_dukeVerz.isEmpty())); });
}

void frmSuche::setGameDir(const QString& dukeVerz)
{
    if (dukeVerz == m_dukeVerz)
        return;
    m_dukeVerz = dukeVerz;
    // A hidden window need not update now, as showEvent does so when it next appears.
    if (isVisible())
        updateIndex();
}

// Opens the index once; later calls return at once, and a failed attempt is tried again at the
// next call. True means that m_index and m_runner both exist, which is what callers depend on
// before they use either.
bool frmSuche::openIndex()
{
    if (m_index)
        return true;
    platform::RunTimeError error;
    const std::optional<QString> folder = platform::privateDataFolder(&error);
    if (!folder) {
        // Every retry comes through here, so the message is added only while no notice from
        // opening is on record.
        if (m_openNotices.isEmpty())
            notice(collection::text::KeinDatenordner.arg(error.message));
        return false;
    }
    m_dataFolder = *folder;
    collection::MapIndex::Opened opened = collection::MapIndex::open(m_dataFolder);
    if (!opened.notice.isEmpty())
        m_openNotices << opened.notice;
    if (opened.error)
        m_openNotices << *opened.error;
    // Adds nothing, but redraws the hint line from the notices just collected. It comes before the
    // error return so that the player sees why the index did not open.
    notice({});
    if (opened.error)
        return false;
    m_index = std::move(opened.index);
    m_runner = new collection::IndexRunner(this);
    connect(m_runner, &collection::IndexRunner::progress, this, &frmSuche::progress);
    connect(m_runner, &collection::IndexRunner::committed, this, [this] {
        // What the index holds now, with the selection kept.
        const collection::MapRow* selected = selectedMap();
        // The id is saved because refresh() invalidates the row pointer. The selection is then
        // restored by id, if that map is still in the list.
        const qint64 id = selected ? selected->id : 0;
        m_model->refresh();
        if (const int row = m_model->rowOf(id); row >= 0)
            tblKarten->selectRow(row);
        showCount();
    });
    connect(m_runner, &collection::IndexRunner::finished, this, &frmSuche::indexed);
    // The folder list and the search both had nothing to read until m_index was set.
    showFolders();
    search();
    return true;
}

void frmSuche::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed once only, so a window the player has moved comes back where it was left.
    if (!m_placed && parentWidget()) {
        // Beside the main window, on its screen.
        m_placed = true;
        const QRect main = parentWidget()->frameGeometry();
        QPoint at(main.right() + 8, main.top());
        if (const QScreen* screen = parentWidget()->screen()) {
            const QRect room = screen->availableGeometry();
            // Keeps the window on the screen: with room from 0 to 1919, a width of 920 and a main
            // window ending at 1500, x would be 1508 and becomes 999. qMax is applied last, so the
            // left edge wins if the window is wider than the room.
            at.setX(qMax(room.left(), qMin(at.x(), room.right() - width())));
            at.setY(qMax(room.top(), qMin(at.y(), room.bottom() - height())));
        }
        move(at);
    }
    // openIndex has to come first, since it creates m_runner. A run already going is left to
    // finish.
    if (openIndex() && !m_runner->isRunning())
        updateIndex();
    edSuche->setFocus();
}

void frmSuche::updateIndex()
{
    if (!openIndex())
        return;
    // A range from 0 to 0 makes the bar show activity without an amount, until progress delivers
    // an estimate.
    barIndex->setRange(0, 0);
    barIndex->show();
    m_runner->start(m_dataFolder, collection::collectionRoots(m_dukeVerz, m_index->addedFolders()));
}

void frmSuche::showCount()
{
    // When the model has more rows than it has loaded, the count is a lower bound, and the text
    // says "über" before it.
    labTreffer->setText((m_model->hasMore() ? text::MehrTreffer : text::Treffer)
                            .arg(number(m_model->rowCount())));
}

void frmSuche::search()
{
    // Typing before the index is open has no effect here, but openIndex runs the search itself and
    // picks up the text and filters as they then stand.
    if (!m_index)
        return;
    collection::Query query;
    query.text = edSuche->text();
    query.dukematch = chkDukematch->isChecked();
    query.coop = chkKoop->isChecked();
    query.fitsDos = chkDos->isChecked();
    query.favourites = chkFavoriten->isChecked();
    query.recent = chkZuletzt->isChecked();
    query.duplicates = chkDoppelt->isChecked();
    // The model gets a plain pointer and m_index remains the owner. Once open, the index is not
    // replaced, so the pointer keeps its target.
    m_model->setQuery(m_index.get(), query);
    if (query.duplicates) {
        // A group is only as true as each of its maps' bytes.
        bool changed = false;
        // Covers the rows loaded so far. The list is refreshed once after the loop and not inside
        // it, because a refresh would shift the rows being counted through.
        for (int i = 0; i < m_model->rowCount(); ++i) {
            const collection::Refreshed r = collection::refreshMap(*m_index, m_model->rowAt(i)->id);
            changed = changed || r == collection::Refreshed::Changed || r == collection::Refreshed::Gone;
        }
        if (changed)
            m_model->refresh();
    }
    showCount();
    // Selecting the first hit leads to showSelected, so text and preview follow the search, and
    // Enter in the search field has a map to go to.
    if (m_model->rowCount() > 0)
        tblKarten->selectRow(0);
}

const collection::MapRow* frmSuche::selectedMap() const
{
    // Single selection means at most one row. The pointer returned refers to the model's own row
    // and must not be used after the model is refreshed; it is null with nothing selected.
    const QModelIndexList rows = tblKarten->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->rowAt(rows.first().row());
}

// A map shown or used is looked at by its own stamp: one written in place
// leaves its folder's stamp as it was, and the quick update passes it by.
// When it changed it is read again and the list asked again, the same map
// kept selected; true then.
bool frmSuche::reread(const collection::MapRow& row)
{
    // refresh() and selectRow() lead back to showSelected, which calls this again. The flag makes
    // that inner call return false, so it shows the map instead of reading it once more.
    if (!m_index || m_rereading)
        return false;
    const collection::Refreshed r = collection::refreshMap(*m_index, row.id);
    // Any other result leaves the list as it is, so the caller may go on using its row pointer.
    if (r != collection::Refreshed::Changed && r != collection::Refreshed::Gone)
        return false;
    const collection::MapRow place = row; // the list's rows go with the refresh
    const QScopedValueRollback guard(m_rereading, true);
    m_model->refresh();
    // A map that is gone may have no row any more, and then nothing is selected here.
    if (const int at = m_model->rowOf(place); at >= 0)
        tblKarten->selectRow(at);
    showCount();
    return true;
}

// Takes the signal to emit as a member pointer, so that going to, starting and handling a map
// share one check. If the map changed, the row is fetched again, as the old pointer died with the
// refresh; if it is gone and nothing is selected, no signal goes out.
void frmSuche::whenSelected(void (frmSuche::*signal)(const collection::MapRow&))
{
    const collection::MapRow* row = selectedMap();
    if (row && reread(*row))
        row = selectedMap();
    if (row) {
        const collection::MapRow copy = *row; // the list may be asked again meanwhile
        Q_EMIT(this->*signal)(copy);
    }
}

// Brings text, preview and buttons in line with the selection, also when there is none. If reread
// refreshed the list, the calls nested in it have already done this work.
void frmSuche::showSelected()
{
    const collection::MapRow* row = selectedMap();
    if (row && reread(*row))
        return; // shown by the selection made anew
    for (QPushButton* button : {cmdZurKarte, cmdMapHandler, cmdSpielStarten})
        button->setEnabled(row != nullptr);
    // Must follow the loop, which has just enabled this button for every selected map. A map
    // inside an archive switches it off again.
    cmdMapHandler->setEnabled(row && !row->inArchive());
    // Cleared first, so a map without preview data does not keep the picture of the one before.
    labVorschau->clear();
    if (!row) {
        labText->setText(text::KeinText);
        return;
    }
    const QString path = platform::joinPath(row->folder, row->file);
    // For a map in an archive, `file` names the archive, and the entry's name and index pick the
    // map within it.
    const std::shared_ptr<const maps::MapFacts> facts =
        row->inArchive()
            ? m_facts.facts(path, maps::ArchiveMap{row->file, row->entry, row->entryIndex})
            : m_facts.facts(path);
    // The name and place come from the row and are shown even when no facts could be had. Escaping
    // keeps a name containing "<" from being read as markup.
    QStringList lines{QStringLiteral("<b>%1</b>").arg(row->name.toHtmlEscaped()),
                      shownPlace(*row).toHtmlEscaped()};
    if (facts) {
        if (facts->text)
            for (const QString& line : ui::mapTextLines(*facts->text))
                lines << line.toHtmlEscaped();
        for (const QString& line : ui::mapFactsLines(*facts))
            lines << line.toHtmlEscaped();
        // 280 is the minimum size given to labVorschau in buildControls. The pixel ratio is passed
        // along for screens with scaling.
        if (facts->info)
            labVorschau->setPixmap(QPixmap::fromImage(
                ui::mapPreview(*facts->info, 280, devicePixelRatioF(), palette())));
    }
    labText->setText(lines.join(QStringLiteral("<br>")));
}

void frmSuche::showFolders()
{
    lstOrdner->clear();
    // The game directory takes row 0 when there is one, ahead of the added folders. removeFolder
    // and the handler for the current row count on this order.
    if (!m_dukeVerz.isEmpty())
        lstOrdner->addItem(text::Spielverzeichnis.arg(platform::cleanDirPath(m_dukeVerz)));
    if (m_index)
        lstOrdner->addItems(m_index->addedFolders());
    cmdOrdnerEntfernen->setEnabled(false);
}

void frmSuche::addFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, text::OrdnerWaehlen,
                                                             m_dukeVerz);
    // The order matters: a cancelled dialog stops before anything is opened, and openIndex must
    // succeed before m_index is used. A folder the index does not add triggers no new run.
    if (folder.isEmpty() || !openIndex() || !m_index->addFolder(folder))
        return;
    showFolders();
    updateIndex();
}

void frmSuche::removeFolder()
{
    // Turns the list row into an index among the added folders. With a game directory, row 2
    // becomes 1, and row 0 becomes -1, which is turned away below.
    const int row = lstOrdner->currentRow() - (m_dukeVerz.isEmpty() ? 0 : 1);
    const QStringList added = m_index ? m_index->addedFolders() : QStringList{};
    // Without an index `added` is empty, so the range test ends the condition before m_index is
    // dereferenced.
    if (row < 0 || row >= added.size() || !m_index->removeFolder(added.at(row)))
        return;
    showFolders();
    updateIndex();
}

void frmSuche::progress(qint64 read, qint64 estimate)
{
    // The bar takes int values, so larger counts are capped at INT_MAX; the label still gives the
    // full numbers.
    barIndex->setRange(0, int(qMin<qint64>(estimate, INT_MAX)));
    barIndex->setValue(int(qMin<qint64>(read, INT_MAX)));
    labIndex->setText(text::Gelesen.arg(number(read), number(estimate)));
}

void frmSuche::indexed(const collection::IndexSummary& summary, const QString& notice)
{
    // Leaves the bar and texts alone between two runs, so the window does not announce an end that
    // the next run would take back at once.
    if (m_runner->isQueued())
        return; // another run follows
    barIndex->hide();
    labIndex->setText(text::Fertig.arg(number(summary.maps)));
    // Starts again from the notices of opening, so messages of an earlier run disappear while
    // those about the index itself remain.
    m_notices = m_openNotices;
    // A run may report the same thing as the opening did, and it is then shown once.
    if (!notice.isEmpty() && !m_notices.contains(notice))
        m_notices << notice;
    if (summary.error)
        m_notices << *summary.error;
    if (summary.unreadableFolders == 1)
        m_notices << text::EinUnlesbar;
    else if (summary.unreadableFolders > 1)
        m_notices << text::Unlesbar.arg(summary.unreadableFolders);
    labHinweis->setText(m_notices.join(QChar('\n')));
    labHinweis->setVisible(!m_notices.isEmpty());
    m_model->refresh();
}

// Records a lasting notice, which indexed carries over into each later result. An empty text adds
// nothing but still redraws the line, dropping what the last run had reported.
void frmSuche::notice(const QString& text)
{
    if (!text.isEmpty())
        m_openNotices << text;
    m_notices = m_openNotices;
    labHinweis->setText(m_notices.join(QChar('\n')));
    labHinweis->setVisible(!m_notices.isEmpty());
}

bool frmSuche::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter works the same from the search field and the table. Returning true keeps the
            // key from being handled a second time by the control.
            whenSelected(&frmSuche::goToMap);
            return true;
        }
        if (watched == tblKarten && key->key() == Qt::Key_Space) {
            // Space marks the current row's map as a favourite or takes the mark away. The key is
            // consumed, so the table does not act on it too.
            m_model->toggleStar(tblKarten->currentIndex().row());
            return true;
        }
        if (watched == edSuche && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // Moves from the search field into the hits. The key itself still goes to the field
            // and not to the table, so the first press moves the focus and the next one moves the
            // selection.
            tblKarten->setFocus();
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}
