#include "ui/frmMain.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only --help and --version; everything else is set in the windows.
void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(ui::text::Description);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, ui::text::HelpOption});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")}, ui::text::VersionOption});
}

// Answers --help, --version and a wrong argument, then ends the program;
// returns when the window is to open.
void answerCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(parser.errorText()), ui::text::Usage);
        std::exit(2);
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

// --help and --version answer without a display: they are read before the
// window system is reached.
bool asksForText(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Marvolt"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARVOLT_VERSION));
    if (asksForText(argc, argv)) {
        const QCoreApplication app(argc, argv);
        answerCommandLine(app);
    }
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out of the list.
    answerCommandLine(app);
    QGuiApplication::setDesktopFileName(QStringLiteral(MARVOLT_APP_ID));
    frmMain window;
    window.Form_Load();
    window.show();
    return QApplication::exec();
}
