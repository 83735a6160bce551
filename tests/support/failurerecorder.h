#pragma once

#include "platform/failure.h"

#include <QStringList>

// Records the texts the standard error box would show instead of opening it,
// from install() (or construction) until the object goes or another sink is
// set. Only for tests that link zirko_platform.
class FailureRecorder
{
public:
    FailureRecorder() { install(); }
    ~FailureRecorder() { setFailureSink({}); }
    void install()
    {
        setFailureSink([this](const QString &text) { m_texts << text; });
    }
    FailureRecorder(const FailureRecorder &) = delete;
    FailureRecorder &operator=(const FailureRecorder &) = delete;

    const QStringList &texts() const { return m_texts; }
    void clear() { m_texts.clear(); }
    bool isEmpty() const { return m_texts.isEmpty(); }
    qsizetype size() const { return m_texts.size(); }
    const QString &first() const { return m_texts.first(); }
    QString join(QChar separator) const { return m_texts.join(separator); }

private:
    QStringList m_texts;
};
