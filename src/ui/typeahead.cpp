#include "ui/typeahead.h"

#include <QAbstractItemModel>
#include <QApplication>

bool TypeAhead::typing() const
{
    return m_lastKey.isValid() && m_lastKey.elapsed() < QApplication::keyboardInputInterval();
}

void TypeAhead::clear()
{
    m_word.clear();
    m_lastKey.invalidate();
}

int TypeAhead::rowFor(const QAbstractItemModel& model, int selected, const QString& text)
{
    if (!typing())
        m_word.clear();
    m_word += text;
    m_lastKey.start();
    const int rows = model.rowCount();
    if (rows == 0)
        return -1;
    // "b", "bb", "bbb": each is the next row starting with b.
    const bool oneLetter = m_word.count(m_word.front()) == m_word.size();
    const QString prefix = oneLetter ? m_word.left(1) : m_word;
    const int start = selected < 0 ? 0 : oneLetter ? selected + 1 : selected;
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        if (model.index(row, 0).data().toString().startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

bool isTypedText(const QString& text, Qt::KeyboardModifiers modifiers, bool typing)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    return typing || !text.at(0).isSpace();
}

bool typesNothing(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
    }
}
