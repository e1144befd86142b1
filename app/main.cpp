#include "app/AboutWindow.h"
#include "app/MainWindow.h"
#include "app/PointingSession.h"
#include "platform/ErrorReport.h"

#include <QIcon>
#include <QScreen>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("Orbelon"));
    Application::setWindowIcon(QIcon(QStringLiteral(":/icons/orbelon.png")));
    // The program ends when the main window closes, not when its last window hides
    // (the main window may sit in the tray while the About window is closed).
    Application::setQuitOnLastWindowClosed(false);

    MainWindow main;
    QObject::connect(&main, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // An error while the window fills itself is reported; the window still comes up.
    ErrorReport::guard([&main] { main.initialise(); });
    main.pointingSession->startRemote();

    AboutWindow about(&main);
    main.setAboutWindow(&about);

    main.move(main.screen()->availableGeometry().center() - main.rect().center());
    main.show();
    return Application::exec();
}
