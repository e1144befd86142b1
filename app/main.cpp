#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PointingSession.h"
#include "app/WindowCentring.h"
#include "platform/ErrorReport.h"

#include <QIcon>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    // Read before QApplication, so the printing commands need no display.
    CommandLine commandLine;
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const int status = commandLine.read(arguments, out, err);
        if (status != CommandLine::RunWindow)
            return status;
    }

    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("Orbelon"));
    Application::setApplicationVersion(CommandLine::version());
    Application::setDesktopFileName(QStringLiteral("org.orbelon.Orbelon"));
    // Named as PNG: an icon made from a bare file name has its format sniffed,
    // which loads every image-format plugin.
    Application::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/icons/orbelon.png"), "PNG")));
    // The program ends when the main window closes, not when its last window hides
    // (the main window may sit in the tray while the About window is closed).
    Application::setQuitOnLastWindowClosed(false);

    MainWindow main;
    main.tuner().setAdapter(commandLine.adapter());
    QObject::connect(&main, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // An error while the window fills itself is reported; the window still comes up.
    ErrorReport::guard([&main] { main.initialise(); });
    main.pointingSession->startRemote();

    WindowCentring::centre(&main);
    main.show();
    return Application::exec();
}
