/*
 * Constructs the application object on top of QApplication.
 */
#include "app/zirkoapplication.h"

// Qt keeps the argc reference, so argc and argv must outlive this object.
ZirkoApplication::ZirkoApplication(int &argc, char **argv) : QApplication(argc, argv) {}
