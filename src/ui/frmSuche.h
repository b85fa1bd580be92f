#pragma once

#include "index/indexrunner.h"
#include "index/mapindex.h"
#include "maps/mapfactscache.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;
class SuchModel;

// "Karten suchen": the whole collection at a glance. One text box finds every
// map whose name, folder, archive, title or author matches; the filters narrow
// it; the selected map's preview and text show beside the list. The window
// stays open beside the main window and never waits for the index, which is
// brought up to date in the background while it is open. Going to a map and
// starting it are the main window's: this one only asks for them.
class frmSuche : public QWidget {
    Q_OBJECT
public:
    explicit frmSuche(QWidget* parent = nullptr);
    ~frmSuche() override;

    // The game directory, the first folder of the collection.
    void setGameDir(const QString& dukeVerz);
    // Brings the index up to date with the collection now.
    void updateIndex();
    // The map selected in the list; null for none.
    const collection::MapRow* selectedMap() const;

    // The menu item of the main window that opens it.
    static QString menuText() { return QStringLiteral("Karten &suchen…"); }

Q_SIGNALS:
    // Enter or a double click: the main window shows the map in its lists.
    void goToMap(const collection::MapRow& map);
    // "Spiel starten": the main window starts the map as it starts any.
    void startMap(const collection::MapRow& map);
    // "Map-Handler": the main window's map handler acts on the map.
    void handleMap(const collection::MapRow& map);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectReactions();
    bool openIndex();
    void search();
    void showCount();
    void showSelected();
    void showFolders();
    void addFolder();
    void removeFolder();
    void progress(qint64 read, qint64 estimate);
    void indexed(const collection::IndexSummary& summary, const QString& notice);
    void notice(const QString& text);
    void whenSelected(void (frmSuche::*signal)(const collection::MapRow&));
    bool reread(const collection::MapRow& row);

    QLineEdit* edSuche = nullptr;
    QCheckBox* chkDukematch = nullptr;
    QCheckBox* chkKoop = nullptr;
    QCheckBox* chkDos = nullptr;
    QCheckBox* chkFavoriten = nullptr;
    QCheckBox* chkZuletzt = nullptr;
    QCheckBox* chkDoppelt = nullptr;
    QTableView* tblKarten = nullptr;
    QLabel* labVorschau = nullptr;
    QLabel* labText = nullptr;
    QLabel* labTreffer = nullptr;
    QProgressBar* barIndex = nullptr;
    QLabel* labIndex = nullptr;
    QLabel* labHinweis = nullptr;
    QListWidget* lstOrdner = nullptr;
    QPushButton* cmdOrdnerHinzu = nullptr;
    QPushButton* cmdOrdnerEntfernen = nullptr;
    QPushButton* cmdZurKarte = nullptr;
    QPushButton* cmdMapHandler = nullptr;
    QPushButton* cmdSpielStarten = nullptr;

    SuchModel* m_model = nullptr;
    QString m_dukeVerz;
    QString m_dataFolder;
    std::unique_ptr<collection::MapIndex> m_index;
    collection::IndexRunner* m_runner = nullptr;
    maps::MapFactsCache m_facts;
    QStringList m_notices, m_openNotices; // all shown; those of opening the index
    bool m_placed = false;
    bool m_rereading = false;
};
