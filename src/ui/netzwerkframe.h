#pragma once

#include <QCheckBox>
#include <QGroupBox>

class QLabel;
class QLineEdit;
class QSlider;

// The network switch: a click flips only between on and off; the third
// (grayed) state comes from a stored value alone.
class NetzwerkCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

// The frame "Netzwerk einstellungen": player count (box and slider kept in step
// between 2 and 9) and player name, each written the moment it changes.
class NetzwerkFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit NetzwerkFrame(QWidget* parent = nullptr);

    // A count assigned by the program. The whole text is judged (the box holds
    // one character and would cut "35" to a valid-looking "3").
    void assignAnzahl(const QString& text);

    QLabel* labAnzahl = nullptr;
    QLineEdit* edAnzahl = nullptr;
    QSlider* sliderAnzahl = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edName = nullptr;

Q_SIGNALS:
    // The name box changed, typed or set: the window writes it into the game's file.
    void playerNameChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edAnzahl_Change();
    void sliderAnzahl_Moved();
    void selectFirstDigit();
};
