#pragma once

#include "ui/listboxes.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

// The main window keeps its controls to itself; a test finds each one by its
// object name, as a user finds it by its place and caption. A missing name is
// a fault of the test's world and stops the test program at once.
template <class T> T* named(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

struct MainControls {
    explicit MainControls(const QObject& main)
        : Dir1(named<DirListBox>(main, "Dir1")), Drive1(named<DriveListBox>(main, "Drive1")),
          File1(named<FileListBox>(main, "File1")), Frame1(named<QGroupBox>(main, "Frame1")),
          chkNetzwerk(named<QCheckBox>(main, "chkNetzwerk")),
          edAnzahl(named<QLineEdit>(main, "edAnzahl")),
          sliderAnzahl(named<QSlider>(main, "sliderAnzahl")),
          edName(named<QLineEdit>(main, "edName")),
          cmdSpielStarten(named<QPushButton>(main, "cmdSpielStarten")),
          cmdMapHandler(named<QPushButton>(main, "cmdMapHandler")),
          menFileHandling(named<QAction>(main, "menFileHandling")),
          menVerzeichnis(named<QAction>(main, "menVerzeichnis")),
          menDeleteDir(named<QAction>(main, "menDeleteDir")),
          menDukeVerz(named<QAction>(main, "menDukeVerz")), menInfo(named<QAction>(main, "menInfo"))
    {}

    DirListBox* Dir1;
    DriveListBox* Drive1;
    FileListBox* File1;
    QGroupBox* Frame1;
    QCheckBox* chkNetzwerk;
    QLineEdit* edAnzahl;
    QSlider* sliderAnzahl;
    QLineEdit* edName;
    QPushButton* cmdSpielStarten;
    QPushButton* cmdMapHandler;
    QAction* menFileHandling;
    QAction* menVerzeichnis;
    QAction* menDeleteDir;
    QAction* menDukeVerz;
    QAction* menInfo;
};
