#include <QApplication>

#include "main_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TFrmMain FrmMain;
    FrmMain.show();
    return application.exec();
}
