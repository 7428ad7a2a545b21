// tamix, the desktop program. Table files named on the command line are opened at start.
//   tamix [FILE...]
//   tamix --screenshot OUT.png [FILE...]   starts, opens the files, saves a picture of the
//                                          main window to OUT.png and quits without touching
//                                          the settings file (for the documentation); no
//                                          dialog waits: a CSV opens with the choices found
//                                          from it, and messages go to standard error
//   --command TEXT (with --screenshot, repeatable) chooses the menu item TEXT ("Ward",
//                  "Graph > Principal Components") before the picture, each once the analysis
//                  before it has finished; --answer TEXT (repeatable) is typed into the field
//                  of the next dialog such a command opens ("Cut at Groups..." and "3")
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include "gui/services/ui_services.h"
#include "gui/shell/command_script.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tamix_app.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAMIX"));

    const char* const usage =
        "usage: tamix [--screenshot OUT.png [--command MENU-ITEM]... [--answer TEXT]...] [TABLE-FILE...]\n";
    QStringList files;
    QString screenshot;
    QStringList commands;
    QStringList answers;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (a == QLatin1String("--command") && i + 1 < args.size()) {
            commands << args[++i];
        } else if (a == QLatin1String("--answer") && i + 1 < args.size()) {
            answers << args[++i];
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("%s", usage);
            return 0;
        } else if (a.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "tamix: unknown option %s\n%s", a.toLocal8Bit().constData(), usage);
            return 2;
        } else {
            files << a;
        }
    }
    if ((!commands.isEmpty() || !answers.isEmpty()) && screenshot.isEmpty()) {
        std::fprintf(stderr, "tamix: --command and --answer go with --screenshot\n%s", usage);
        return 2;
    }
    if (const QString unknown = tamix::unknownMenuText(commands); !commands.isEmpty() && !unknown.isNull()) {
        std::fprintf(stderr, "tamix: --command \"%s\" names no menu item, or more than one\n",
                     unknown.toLocal8Bit().constData());
        return 2;
    }

    tamix::HeadlessUiServices headless;
    headless.answers = answers;
    if (!screenshot.isEmpty()) tamix::setUiServices(&headless);
    tamix::CTamixApp app;
    if (!app.initInstance(files)) return 1;
    if (!screenshot.isEmpty()) {
        int status = 0;
        const auto takePicture = [&] {
            QDir().mkpath(QFileInfo(screenshot).absolutePath());
            if (!app.mainFrame()->grab().save(screenshot, "PNG")) {
                std::fprintf(stderr, "tamix: cannot write %s\n", screenshot.toLocal8Bit().constData());
                status = 1;
            }
            qapp.quit();
        };
        // A second for the windows to settle before the commands, and again before the picture.
        QTimer::singleShot(1000, &qapp, [&] {
            tamix::runCommandScript(*app.mainFrame(), commands, [&](const QString& failure) {
                if (!failure.isEmpty()) {
                    std::fprintf(stderr, "tamix: %s\n", failure.toLocal8Bit().constData());
                    status = 2;
                    qapp.quit();
                    return;
                }
                QTimer::singleShot(commands.isEmpty() ? 0 : 1000, &qapp, takePicture);
            });
        });
        qapp.exec();
        return status;
    }
    const int status = qapp.exec();
    const int saved = app.exitInstance();
    return status != 0 ? status : saved;
}
