#include "app/kelvanewindow.h"

KelxData* KelvaneWindow::kelx = nullptr;
QProgressDialog* KelvaneWindow::progDiag = nullptr;

KelvaneWindow::KelvaneWindow(QWidget* parent) : QMainWindow(parent) {}
