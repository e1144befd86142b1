#pragma once

#include "app/AboutWindow.h"
#include "app/MainWindow.h"
#include "platform/ErrorReport.h"
#include "platform/ISound.h"

#include <QElapsedTimer>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Records what the announcer plays and when.
class RecordingSound : public ISound
{
public:
    RecordingSound() { clock.start(); }
    void play(const std::string &name) override
    {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("sound device gone");
        }
        played.emplace_back(name, clock.elapsed());
    }
    void warmUp() override { deviceHeld = true; }
    void release() override { deviceHeld = false; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &p : played)
            out.push_back(p.first);
        return out;
    }
    std::vector<std::pair<std::string, qint64>> played;
    bool failNext = false;
    bool deviceHeld = false; // between warmUp() and release()
    QElapsedTimer clock;
};

// The main window as the program builds it, with the About window and the error
// report captured instead of shown.
struct MainWindowHarness
{
    explicit MainWindowHarness(const char *simSignal = nullptr, const QString &scanTableFolder = {})
    {
        if (simSignal)
            qputenv("ORBELON_SIM_SIGNAL", simSignal);
        else
            qunsetenv("ORBELON_SIM_SIGNAL");
        ErrorReport::setReporter([this](const QString &m) { errors << m; });
        sound = std::make_shared<RecordingSound>();
        form = std::make_unique<MainWindow>(nullptr, sound);
        if (!scanTableFolder.isEmpty())
            form->setScanTableFolder(scanTableFolder);
        form->initialise();
        form->finishStartup();
        about = std::make_unique<AboutWindow>(form.get());
        form->setAboutWindow(about.get());
    }
    ~MainWindowHarness()
    {
        form->close();
        about.reset();
        form.reset();
        ErrorReport::setReporter({});
    }
    Ui::MainWindow &ui() { return form->ui; }
    QStringList logMessages() const
    {
        QStringList out;
        for (int i = 0; i < form->ui.logView->topLevelItemCount(); ++i)
            out << form->ui.logView->topLevelItem(i)->text(1);
        return out;
    }

    QStringList errors;
    std::shared_ptr<RecordingSound> sound;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<AboutWindow> about;
};
