#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PointingSession.h"
#include "app/WindowCentring.h"
#include "platform/ErrorReport.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTextStream>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    // Read before QApplication, so the printing commands need no display; a bare
    // start has nothing to read.
    CommandLine commandLine;
    if (argc > 1) {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const int status = commandLine.read(arguments, out, err);
        if (status != CommandLine::RunWindow)
            return status;
    }

    // fontconfig reads its configuration and the font caches when Qt first
    // measures text, halfway through building the window. Have that done on
    // another processor while the application connects to the display.
    std::jthread fontConfiguration([] { FcInit(); });

    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("Orbelon"));
    Application::setApplicationVersion(CommandLine::version());
    Application::setDesktopFileName(QStringLiteral("org.orbelon.Orbelon"));
    // Read as PNG without asking the image-format plugins: Qt otherwise loads
    // every one of them (and their libraries) to see whether it claims the file.
    {
        QImageReader icon(QStringLiteral(":/icons/orbelon.png"), "png");
        icon.setAutoDetectImageFormat(false);
        Application::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    }
    // The program ends when the main window closes, not when its last window hides
    // (the main window may sit in the tray while the About window is closed).
    Application::setQuitOnLastWindowClosed(false);

    // The window's first text needs it; waiting here also keeps Qt from
    // reading a second configuration alongside.
    fontConfiguration.join();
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
