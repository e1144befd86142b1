#include "app/UntAbout.h"
#include "app/UntMain.h"
#include "platform/ErrorReport.h"

#include <QIcon>
#include <QScreen>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("Orbelon"));
    TApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/orbelon.png")));
    // The program ends when the main window closes, not when its last window hides
    // (the main window may sit in the tray while the About window is closed).
    TApplication::setQuitOnLastWindowClosed(false);

    TfrmMain main;
    frmMain = &main;
    QObject::connect(&main, &TfrmMain::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // An error while the window fills itself is reported; the window still comes up.
    ErrorReport::Guard([&main] { main.FormCreate(); });

    TfrmAbout about(&main);
    frmAbout = &about;
    main.SetAbout(&about);

    main.move(main.screen()->availableGeometry().center() - main.rect().center());
    main.show();
    const int code = TApplication::exec();
    frmAbout = nullptr;
    return code;
}
