#include "platform/failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

namespace {
FailureSink &sink()
{
    static FailureSink s;
    return s;
}

void showErrorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("error_box"));
    box.exec();
}

QStringList &pendingBoxes()
{
    static QStringList texts;
    return texts;
}

// Shows the waiting boxes one after another. A failure raised while a box is
// open (its own event loop runs) waits for it to close, so the boxes come in
// the order their errors happened.
void showPendingBoxes()
{
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    while (!pendingBoxes().isEmpty())
        showErrorBox(pendingBoxes().takeFirst());
    showing = false;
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
    // Opening the box here would run a nested event loop inside whatever
    // dispatch raised the error (libmpv's events, the sound server, a
    // download's end), with the handler half done. Posted to the application
    // object, it opens after the current event.
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    pendingBoxes().append(text);
    QMetaObject::invokeMethod(app, &showPendingBoxes, Qt::QueuedConnection);
}
