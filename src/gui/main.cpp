// tamix, the desktop program. Table files named on the command line are opened at start.
//   tamix [FILE...]
//   tamix --screenshot OUT.png [FILE...]   starts, opens the files, saves a picture of the
//                                          main window to OUT.png and quits without touching
//                                          the settings file (for the documentation); no
//                                          dialog waits: a CSV opens with the choices found
//                                          from it, and messages go to standard error
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include "gui/services/ui_services.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tamix_app.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAMIX"));

    QStringList files;
    QString screenshot;
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("usage: tamix [--screenshot OUT.png] [TABLE-FILE...]\n");
            return 0;
        } else if (a.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "tamix: unknown option %s\nusage: tamix [--screenshot OUT.png] [TABLE-FILE...]\n",
                         a.toLocal8Bit().constData());
            return 2;
        } else {
            files << a;
        }
    }

    tamix::HeadlessUiServices headless;
    if (!screenshot.isEmpty()) tamix::setUiServices(&headless);
    tamix::CTamixApp app;
    if (!app.initInstance(files)) return 1;
    if (!screenshot.isEmpty()) {
        int status = 0;
        QTimer::singleShot(1000, &qapp, [&] {
            QDir().mkpath(QFileInfo(screenshot).absolutePath());
            if (!app.mainFrame()->grab().save(screenshot, "PNG")) {
                std::fprintf(stderr, "tamix: cannot write %s\n", screenshot.toLocal8Bit().constData());
                status = 1;
            }
            qapp.quit();
        });
        qapp.exec();
        return status;
    }
    const int status = qapp.exec();
    const int saved = app.exitInstance();
    return status != 0 ? status : saved;
}
