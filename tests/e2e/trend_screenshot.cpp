// Photographs the trend window while it sorts a tray of parts: the real main
// window connects to the simulator whose port is in PROGRAM-DIR/ports, the
// tolerance view shows 100 nF and 5 %, and the trend window counts parts.
// Exits 0 when the picture shows PASS, HI and LO counts, 1 otherwise.
//
// Usage: trend_screenshot PROGRAM-DIR SECONDS PICTURE.png
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "main_window.h"
#include "program_dir.h"
#include "protocol.h"
#include "shared_state.h"
#include "trend_window.h"
#include "ui_send.h"

namespace {

template <typename T>
T* Find(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        std::fprintf(stderr, "trend_screenshot: no control %s\n", name);
        std::exit(1);
    }
    return found;
}

int CountIn(const TFrmTrend& trend, const char* label) {
    return Find<QLabel>(trend, label)->text().section(QLatin1Char(' '), -1).toInt();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        std::fputs("usage: trend_screenshot PROGRAM-DIR SECONDS PICTURE.png\n", stderr);
        return 2;
    }
    lcr::SetProgramDir(args[1].toStdString());

    TFrmMain window;
    window.show();
    auto* c1 = Find<QComboBox>(window, "c1");
    c1->setCurrentIndex(c1->findText(QStringLiteral("sim-QM713")));
    Find<QPushButton>(window, "rbtn1")->click();
    if (lcr::gPara.comstate != 1) {
        std::fputs("trend_screenshot: could not connect to sim-QM713\n", stderr);
        return 1;
    }
    // The meter's comparator set to 100 nF and 5 %, then shown by the
    // tolerance view, which reads both back from the meter.
    lcr::UiSend(std::string(lcr::cmd::kNominalSet) + "100n");
    lcr::UiSend(std::string(lcr::cmd::kToleranceSet) + "5");
    Find<QPushButton>(window, "rbtn101")->click();

    Find<QPushButton>(window, "rbtnTrend")->click();
    auto* trend = Find<TFrmTrend>(window, "FrmTrend");
    trend->move(40, 40);
    Find<QCheckBox>(*trend, "chkParts")->setChecked(true);

    int status = 1;
    QTimer::singleShot(static_cast<int>(args[2].toDouble() * 1000), [&] {
        const bool sorted = CountIn(*trend, "lblPass") > 0 && CountIn(*trend, "lblHi") > 0 &&
                            CountIn(*trend, "lblLo") > 0;
        if (!trend->grab().save(args[3], "PNG")) {
            std::fputs("trend_screenshot: could not write the picture\n", stderr);
        } else if (!sorted) {
            std::fputs("trend_screenshot: the tray was not sorted into PASS, HI and LO\n", stderr);
        } else {
            status = 0;
        }
        Find<QPushButton>(window, "rbtn1")->click();  // back to local control
        window.close();
    });
    application.exec();
    return status;
}
