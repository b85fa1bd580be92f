#pragma once

#include <QAction>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

// While one of these lives, a test answers message boxes itself (a ModalDriver
// holds one). A message box shown while none lives was not expected: the
// test fails at once, and the box is closed, rather than the test waiting
// for its time-out on a box nobody answers.
class MessageBoxesExpected {
public:
    MessageBoxesExpected();
    ~MessageBoxesExpected();
    MessageBoxesExpected(const MessageBoxesExpected&) = delete;
    MessageBoxesExpected& operator=(const MessageBoxesExpected&) = delete;
    static bool any();
};

// One test's own world: a temporary directory holding the game directory
// ("game"), the profile location (XDG_CONFIG_HOME), the data location with
// the trash (XDG_DATA_HOME), the runtime and cache folders (XDG_RUNTIME_DIR,
// XDG_CACHE_HOME) and HOME; on Windows the profile and start-folder locations
// (APPDATA, LOCALAPPDATA). The user's own files are never touched. The
// current directory is put back afterwards. Paths use the system's separator.
// In a program with windows, a message box that no test expects
// (MessageBoxesExpected) fails the test at once. A process still working in
// that directory at the end (a game or DOSBox a test started) is ended.
class TestGame {
public:
    TestGame();
    ~TestGame();
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    QString root() const;        // the temporary directory
    QString gameDir() const;     // <root>/game, as a list path (no trailing separator)
    QString dukeVerz() const;    // gameDir() with its trailing separator
    QString profilePath() const; // <root>/config/marvolt/profile.ini (Windows: Marvolt)

    // Files below root(), by relative path; parents are created.
    QString path(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;
    void mkdir(const QString& relative) const;

    // Writes the profile file whole.
    void setProfile(const QByteArray& content) const;
    // Writes a profile that names this game directory (so no dialog asks for
    // one at start), followed by `more` lines of the [Marvolt] section.
    void setProfileNamingGame(const QByteArray& more = {}) const;
    QByteArray profile() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldData, m_oldHome, m_oldCwd, m_oldRuntime, m_oldCache;
    bool m_hadConfig, m_hadData, m_hadHome, m_hadRuntime, m_hadCache;
    struct SavedVariable {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<SavedVariable> m_windowsFolders;
    QTimer m_boxWatch;
};

// Presses the buttons of modal windows while a test's call blocks in exec():
// a timer polls QApplication::activeModalWidget() and hands every new modal
// window to `action`. Message boxes met with no action of their own are
// recorded and closed with OK.
class ModalDriver {
public:
    using Action = std::function<void(QWidget*)>;
    ModalDriver();
    ~ModalDriver();

    // Actions for the next modal windows that are not message boxes, in order.
    void then(Action action);
    // Questions (message boxes with "Ja") whose text begins with `start` are
    // answered "Ja", and counted in questionsAnswered(), not in messages().
    void answerYesTo(const QString& start) { m_yesTo.append(start); }
    int questionsAnswered() const { return m_answered; }
    // The texts of the message boxes seen so far.
    QStringList messages() const { return m_messages; }
    QStringList titles() const { return m_titles; }
    // Number of other modal windows handed to an action.
    int dialogsSeen() const { return m_dialogs; }

private:
    void poll();
    MessageBoxesExpected m_expected;
    QTimer m_timer;
    QList<Action> m_actions;
    QStringList m_messages, m_titles;
    QList<QPointer<QWidget>> m_seen;
    int m_dialogs = 0;
    QStringList m_yesTo;
    int m_answered = 0;
};

// Triggers `action`, which opens a modal dialog of type Dialog, and runs
// `inDialog` on it; a dialog still open afterwards (a failed check) is
// rejected so the test cannot hang. True when such a dialog was opened.
template <class Dialog>
bool openModal(QAction* action, ModalDriver& driver, std::function<void(Dialog*)> inDialog)
{
    bool seen = false;
    driver.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        seen = true;
        inDialog(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    action->trigger();
    return seen;
}
