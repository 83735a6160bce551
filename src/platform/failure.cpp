#include "failure.h"

#include <QMessageBox>

namespace {
FailureSink &sink()
{
    static FailureSink s;
    return s;
}
} // namespace

void setFailureSink(FailureSink s)
{
    sink() = std::move(s);
}

void reportFailure(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
}

ZirkoApplication::ZirkoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool ZirkoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Failure &f) {
        reportFailure(f.text());
        return true;
    }
}
