#pragma once

#include <QElapsedTimer>
#include <QString>

class QAbstractItemModel;

// The letters typed into a list, as a desktop's lists take them: those typed
// less than QApplication::keyboardInputInterval() apart make one word, and the
// row whose text starts with it (in any letter case) is the one to select.
// One letter, typed once or over and over, steps on to the next row starting
// with it; a longer word stays on the selected row while that still fits.
// Either way the search runs on from the selected row and wraps round.
class TypeAhead {
public:
    // Takes `text` typed now. `selected` is the selected row, -1 for none
    // (the search then starts at the top). The row to select, -1 when no row
    // fits the word (the selection then stays where it is).
    int rowFor(const QAbstractItemModel& model, int selected, const QString& text);
    // Ends the word; a key that is no letter does that.
    void clear();
    // True while letters typed now would add to a word.
    bool typing() const;

private:
    QString m_word;
    QElapsedTimer m_lastKey;
};

// True for a key that types nothing by itself and so leaves a typed word as
// it is: a modifier (Shift before a capital, AltGr before "@", Ctrl, Alt,
// Meta), a lock, or a dead key waiting for its letter.
bool typesNothing(int key);

// True for the text of a key that adds to a typed word: one printable
// character without Ctrl, Alt or Meta. A space only continues a word.
bool isTypedText(const QString& text, Qt::KeyboardModifiers modifiers, bool typing);
