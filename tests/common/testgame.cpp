#include "testgame.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

namespace {

int boxesExpected = 0;

// A message box up while no test expects one: the test fails, the box goes.
void failOnUnexpectedBox()
{
    if (MessageBoxesExpected::any())
        return;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    const QByteArray why =
        "a message box that the test did not expect: \"" + box->text().toUtf8() + '"';
    QTest::qFail(why.constData(), __FILE__, __LINE__);
    box->reject(); // the call that showed it goes on, as after Esc
}

} // namespace

MessageBoxesExpected::MessageBoxesExpected()
{
    ++boxesExpected;
}

MessageBoxesExpected::~MessageBoxesExpected()
{
    --boxesExpected;
}

bool MessageBoxesExpected::any()
{
    return boxesExpected > 0;
}

TestGame::TestGame()
    : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldData(qgetenv("XDG_DATA_HOME")),
      m_oldHome(qgetenv("HOME")), m_oldCwd(QDir::currentPath().toLocal8Bit()),
      m_oldRuntime(qgetenv("XDG_RUNTIME_DIR")), m_oldCache(qgetenv("XDG_CACHE_HOME")),
      m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
      m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
      m_hadHome(qEnvironmentVariableIsSet("HOME")),
      m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")),
      m_hadCache(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("game"));
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("runtime"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
    // Where Windows keeps the profile and the start folders.
    for (const char* name : {"APPDATA", "LOCALAPPDATA"})
        m_windowsFolders.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv("APPDATA", QFile::encodeName(path(QStringLiteral("config"))));
    QDir(m_dir.path()).mkpath(QStringLiteral("local"));
    qputenv("LOCALAPPDATA", QFile::encodeName(path(QStringLiteral("local"))));
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_boxWatch.setInterval(10);
        QObject::connect(&m_boxWatch, &QTimer::timeout, &m_boxWatch, &failOnUnexpectedBox);
        m_boxWatch.start();
    }
}

#ifndef _WIN32
// Ends every process that works in `root` or below (a game, a port or a
// DOSBox a test started, left running): otherwise ctest waits for it for
// ever. Only this test's own folder is looked at, so nothing of another's.
static void endProcessesIn(const QString& root)
{
    const QString real = QDir(root).canonicalPath();
    if (real.isEmpty())
        return;
    for (int round = 0; round < 50; ++round) {
        bool any = false;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& name : pids) {
            bool number = false;
            const int pid = name.toInt(&number);
            if (!number || pid == int(::getpid()))
                continue;
            const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
            if (cwd == real || cwd.startsWith(real + u'/')) {
                ::kill(pid, SIGKILL);
                any = true;
            }
        }
        if (!any)
            return;
        QTest::qWait(20); // until the killed ones have left /proc
    }
}
#endif

TestGame::~TestGame()
{
    QDir::setCurrent(QString::fromLocal8Bit(m_oldCwd));
#ifndef _WIN32
    endProcessesIn(m_dir.path());
#endif
    for (const SavedVariable& saved : std::as_const(m_windowsFolders)) {
        if (saved.wasSet)
            qputenv(saved.name, saved.value);
        else
            qunsetenv(saved.name);
    }
    if (m_hadConfig)
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (m_hadData)
        qputenv("XDG_DATA_HOME", m_oldData);
    else
        qunsetenv("XDG_DATA_HOME");
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
    if (m_hadRuntime)
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    if (m_hadCache)
        qputenv("XDG_CACHE_HOME", m_oldCache);
    else
        qunsetenv("XDG_CACHE_HOME");
    // Tests leave read-only directories and names that are not UTF-8 (which
    // Qt's own removal cannot name): let the system's tools clear them.
    const QString root = m_dir.path();
    QProcess::execute(QStringLiteral("chmod"),
                      {QStringLiteral("-R"), QStringLiteral("u+rwx"), root});
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), root});
}

QString TestGame::root() const
{
    return QDir::toNativeSeparators(m_dir.path());
}

QString TestGame::gameDir() const
{
    return path(QStringLiteral("game"));
}

QString TestGame::dukeVerz() const
{
    return platform::withTrailingSeparator(gameDir());
}

QString TestGame::profilePath() const
{
    return platform::userProfilePath();
}

QString TestGame::path(const QString& relative) const
{
    return platform::joinPath(root(), QDir::toNativeSeparators(relative));
}

void TestGame::write(const QString& relative, const QByteArray& bytes) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file));
    f.write(bytes);
}

QByteArray TestGame::read(const QString& relative) const
{
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestGame::mkdir(const QString& relative) const
{
    QDir().mkpath(path(relative));
}

void TestGame::setProfile(const QByteArray& content) const
{
    write(QDir(root()).relativeFilePath(profilePath()), content);
}

void TestGame::setProfileNamingGame(const QByteArray& more) const
{
    setProfile("[Marvolt]\r\nDukeDir=" + QFile::encodeName(dukeVerz()) + "\r\n" + more);
}

QByteArray TestGame::profile() const
{
    return read(QDir(root()).relativeFilePath(profilePath()));
}

ModalDriver::ModalDriver()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::then(Action action)
{
    m_actions.append(std::move(action));
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    m_seen.removeAll(nullptr);
    for (const QPointer<QWidget>& seen : std::as_const(m_seen))
        if (seen == modal)
            return;
    m_seen.append(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        for (const QString& start : std::as_const(m_yesTo)) {
            if (!box->text().startsWith(start))
                continue;
            ++m_answered;
            QTimer::singleShot(0, box, [box] {
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::YesRole)
                        button->click();
            });
            return;
        }
        m_messages.append(box->text());
        m_titles.append(box->windowTitle());
        QTimer::singleShot(0, box, [box] {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        return;
    }
    ++m_dialogs;
    if (m_actions.isEmpty())
        return;
    Action action = m_actions.takeFirst();
    QTimer::singleShot(0, modal, [action, modal] { action(modal); });
}
